// Checks shared by the tests: the whole-picture comparison that names the
// first pixel that differs, the screen on the dummy driver, running code
// inside a fixture tree, and case names taken from a table's `name` field.
#ifndef CHECKS_H
#define CHECKS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

extern SDL_Surface* screen;

namespace fx {

using Want = std::function<RGB(int x, int y)>;

// Every pixel of s against want, each channel within tol.
inline testing::AssertionResult same_pixels(SDL_Surface* s, const Want& want,
                                            int tol = 0) {
  int misses = 0;
  std::string first;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      RGB got = get(s, x, y), exp = want(x, y);
      if (std::abs(got.r - exp.r) <= tol && std::abs(got.g - exp.g) <= tol &&
          std::abs(got.b - exp.b) <= tol)
        continue;
      if (misses++ == 0)
        first = "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                str(got) + ", expected " + str(exp);
    }
  if (misses == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << misses << " pixels differ; first " << first;
}

using Picture = std::vector<RGB>;  // 640 x 480, row by row

inline void expect_screen(const Picture& want, const std::string& what) {
  EXPECT_TRUE(same_pixels(screen, [&](int x, int y) { return want[y * 640 + x]; }))
      << what;
}

// The demo's display surface on the dummy driver, set up once per process.
inline void open_screen() {
  if (!screen) {
    ASSERT_EQ(SDL_Init(0), 0);
    screen = SDL_SetVideoMode(640, 480, 32, SDL_FULLSCREEN | SDL_HWSURFACE);
  }
  ASSERT_NE(screen, nullptr) << SDL_GetError();
}

// Runs f with the current directory at dir, as the demo's relative paths need.
template <typename F>
void inside(const std::string& dir, F f) {
  char here[PATH_MAX];
  ASSERT_TRUE(getcwd(here, sizeof here));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  f();
  ASSERT_EQ(chdir(here), 0);
}

// For INSTANTIATE_TEST_SUITE_P: each case is named by its `name` field.
struct ByName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

}  // namespace fx

#endif
