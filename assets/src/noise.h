// Seeded randomness for the asset generator: a small PCG generator and value noise,
// so that every build paints and plays exactly the same bytes.
#pragma once
#include <cstdint>

class Rng {
 public:
  explicit Rng(uint64_t seed)
      : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint32_t next() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
  // Uniform in [0, 1).
  float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
  float range(float lo, float hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint64_t state_;
};

// Smooth value noise in [0, 1] on an integer lattice.
float value_noise(float x, float y, uint32_t seed);
// Fractal sum of value noise, normalised to [0, 1].
float fbm(float x, float y, uint32_t seed, int octaves);
