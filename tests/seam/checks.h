// Checks shared by the in-process tests: whole-screen comparisons that name
// the first pixel that differs, and running code inside a fixture tree.
#ifndef CHECKS_H
#define CHECKS_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "support.h"

extern SDL_Surface* screen;

namespace fx {

using Picture = std::vector<RGB>;  // 640 x 480, row by row

inline void expect_screen(const Picture& want, const std::string& what) {
  int bad = 0;
  std::string first;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      RGB got = get(screen, x, y), w = want[y * 640 + x];
      if (!(got == w) && bad++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                str(w) + ", got " + str(got);
    }
  EXPECT_EQ(bad, 0) << what << ": " << bad << " wrong screen pixels, first " << first;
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

}  // namespace fx

#endif
