// Made-up sound for the analysis's own tests.
#ifndef SOUND_MADE_UP_H
#define SOUND_MADE_UP_H

#include <cstdint>

#include "heard.h"

namespace pw {

// `len` frames of noise from `seed`, low-passed a little so that it is not
// white, scaled by `gain` (1 or less, so that two can be mixed).
Pcm noise(uint32_t seed, long len, double gain = 1);

}  // namespace pw

#endif
