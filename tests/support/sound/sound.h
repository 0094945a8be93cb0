// The mix recorded by SDL's disk audio driver, measured against the two
// decoded music tracks and the demo clock.
#ifndef E2E_SOUND_H
#define E2E_SOUND_H

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "output.h"

namespace e2e {

// 16-bit stereo at 44.1 kHz, interleaved.
struct Pcm {
  std::vector<int16_t> s;
  long frames() const { return static_cast<long>(s.size() / 2); }
};
Pcm read_pcm(const std::string& raw_path);
Pcm decode_ogg(const std::string& ogg, const std::string& raw_out);  // via oggdec

// Normalised cross-correlation of a's frames [a_from, a_from + len) with b's
// from b_from, both channels; frames outside a recording count as silence,
// and 0 comes back when either side is silent there.
double correlation(const Pcm& a, long a_from, const Pcm& b, long b_from, long len);

// A track placed in a recording: its frame n plays at recording frame
// n + lag; `score` is the correlation there.
struct Match {
  long lag = 0;
  double score = 0;
};
// Of the lags in [lo, hi], the one with the best score(lag); of scores
// within 0.01 of the best, the one nearest `near`, since music can repeat a
// bar's length away.
Match best_lag(const std::function<double(long)>& score, long lo, long hi, long near);

struct Timeline {
  Sync sync;                                     // the demo clock
  std::vector<std::pair<double, long>> written;  // capture size over time
  // The program's own request to play track 2 and its release of both, in
  // ms since the launch, as a preloaded logger saw them.
  double asked2_at = 0, released_at = 0;
};

// Problems with the capture, none when the first track plays whole from
// start-up, the second joins it sample-exact in the first buffer mixed after
// the program asked for it, and both fall silent with the buffer mixed when
// it released them. Judged by what had reached the capture before and after
// each request, so that a late request on a loaded machine is not taken for
// the mixer's fault.
std::vector<std::string> check_sound(const Pcm& capture, const Pcm& track1,
                                     const Pcm& track2, const Timeline& t);

}  // namespace e2e

#endif
