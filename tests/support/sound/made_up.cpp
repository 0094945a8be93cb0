/*
 * Makes repeatable noise: a linear congruential generator, stepped separately for left and right
 * so the channels differ, feeds a one-pole low-pass per channel.
 */
#include "made_up.h"

namespace pw {

Pcm noise(uint32_t seed, long len, double gain) {
  Pcm p;
  double l = 0, r = 0;
  for (long n = 0; n < len; ++n) {
    seed = seed * 1664525u + 1013904223u;
    l = 0.7 * l + 0.3 * static_cast<int16_t>(seed >> 16);
    seed = seed * 1664525u + 1013904223u;
    r = 0.7 * r + 0.3 * static_cast<int16_t>(seed >> 16);
    p.s.push_back(static_cast<int16_t>(l * gain));
    p.s.push_back(static_cast<int16_t>(r * gain));
  }
  return p;
}

}  // namespace pw
