// Value noise and its fractal sum, hashed from lattice coordinates and a seed.
// Used for stone grain, ridge lines, cloud banks and drum noise colouring.
#include "noise.h"

#include <cmath>

namespace {

float lattice(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u +
               static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFFF) * (1.0f / 16777215.0f);
}

float smooth(float t) {
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

float value_noise(float x, float y, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float tx = smooth(x - fx), ty = smooth(y - fy);
  float a = lattice(ix, iy, seed), b = lattice(ix + 1, iy, seed);
  float c = lattice(ix, iy + 1, seed), d = lattice(ix + 1, iy + 1, seed);
  float top = a + (b - a) * tx, bottom = c + (d - c) * tx;
  return top + (bottom - top) * ty;
}

float fbm(float x, float y, uint32_t seed, int octaves) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f;
  for (int i = 0; i < octaves; ++i) {
    sum += weight * value_noise(x, y, seed + 101u * static_cast<uint32_t>(i));
    total += weight;
    weight *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
  }
  return sum / total;
}
