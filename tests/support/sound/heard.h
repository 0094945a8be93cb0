// What a recording of the demo's sound says against what it asked for: the
// play requests and chunk releases logged by play_log.so, and the two tracks
// placed in the recording by cross-correlation.
#ifndef PIPEWIRE_HEARD_H
#define PIPEWIRE_HEARD_H

#include <string>
#include <vector>

#include "sound.h"

namespace pw {

using e2e::Match;
using e2e::Pcm;

const long kRate = 44100;
inline double ms(long frames) {
  return frames * 1000.0 / kRate;
}
inline long frames(double ms) {
  return static_cast<long>(ms * kRate / 1000);
}

// One line of the log: a play request or a release, when (monotonic ms), the
// demo clock then and the chunk's length in frames.
struct Call {
  bool play = false;
  bool flip = false;  // a frame put up, neither a play nor a release
  double at = 0;
  unsigned clock = 0;
  long frames = 0;
};
std::vector<Call> read_calls(const std::string& path);
// The audio driver the library took, "driver" in that log; "" when none.
std::string read_driver(const std::string& path);
// One pass of the mixer, "mix" in that log: when it started (monotonic ms)
// and how many frames it mixed.
struct Pass {
  double at = 0;
  long frames = 0;
};
std::vector<Pass> read_passes(const std::string& path);
// The most that a pass starting in monotonic ms [from, to] came later than
// the passes before it there set it to, each due one pass's length after the
// one before: the sink waits for the mixer once that outgrows its buffer.
double fell_behind(const std::vector<Pass>& passes, double from, double to);

// Where a track's first 100 ms of sound match the recording best, within
// `radius` frames of the lag `guess`.
Match find_track(const Pcm& rec, const Pcm& track, long guess, long radius);

// A place where the recording stops following the track: at recording frame
// `at` the lag changes by `by` frames (more: a gap or a repeat; fewer: a skip).
struct Jump {
  long at = 0, by = 0;
};
struct Followed {
  std::vector<Jump> jumps;
  std::vector<long> lost;  // windows (their first frame) that match no lag near
  long lag = 0;            // the lag at the end
};
// Follows the track through recording frames [from, to) in windows of
// `window` frames from the lag `lag`, reporting every change of over `slack`.
Followed follow(const Pcm& rec, const Pcm& track, long lag, long from, long to,
                long window, long slack);

// The recording with the track at `lag` taken out of it.
Pcm without(const Pcm& rec, const Pcm& track, long lag);
// The first frame of the silence that ends the recording; its length when
// the recording ends in sound.
long final_silence(const Pcm& rec);

}  // namespace pw

#endif
