// The mix recorded by SDL's disk audio driver, measured against the two
// decoded music tracks and the demo clock.
#ifndef E2E_SOUND_H
#define E2E_SOUND_H

#include <cstdint>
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

struct Timeline {
  Sync sync;                                     // the demo clock
  double first_second_at = 0;                    // arrival of the first seconds line
  std::vector<std::pair<double, long>> written;  // capture size over time
};

// Problems with the capture, none when the first track plays whole from
// start-up, the second joins it sample-exact within two frames of the first
// seconds line, and both fall silent when the clock passes 40000.
std::vector<std::string> check_sound(const Pcm& capture, const Pcm& track1,
                                     const Pcm& track2, const Timeline& t);

}  // namespace e2e

#endif
