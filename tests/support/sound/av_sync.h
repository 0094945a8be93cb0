// How long after the frame that starts track 2 its first sample leaves the
// sound server's sink: the sink's monitor recorded with each buffer stamped
// by the server's own clock, and track 2 placed in that recording.
#ifndef SOUND_AV_SYNC_H
#define SOUND_AV_SYNC_H

#include <string>
#include <vector>

#include "heard.h"
#include "stamps.h"

namespace av {

struct Offset {
  std::string problem;  // empty when measured
  pw::Match m1, m2;     // the tracks in the recording
  double play_ms = 0;   // track 2's play request, monotonic
  double flip_ms = 0;   // the flip right after it
  double left_ms = 0;   // track 2's first frame leaving the sink
  double ms() const { return left_ms - flip_ms; }
};
// Places both tracks in the recording by their play requests in `calls` and
// times track 2's first frame against the flip after its request. Each track
// is looked for within `radius_ms` of 100 ms after its request.
const double kRadiusMs = 600;  // far wider than any offset the program could have
Offset measure(const pw::Pcm& rec, const std::vector<Stamp>& stamps, const pw::Pcm& t1,
               const pw::Pcm& t2, const std::vector<pw::Call>& calls,
               double radius_ms = kRadiusMs);

}  // namespace av

#endif
