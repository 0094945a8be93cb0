// What the fuzz targets share: the input written where the demo reads its
// files (relative paths from the current folder, a fresh one per process),
// SDL on its dummy drivers, and the screen the scenes draw into.
#ifndef FUZZ_COMMON_H
#define FUZZ_COMMON_H

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SDL.h"

SDL_Surface* screen;

namespace fuzz {

// A folder of this process's own with data/ in it, made the current one.
inline void enter_scratch_folder() {
  char dir[] = "/tmp/demo-fuzz-XXXXXX";
  if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
  if (mkdir("data", 0755) != 0) std::abort();
}

inline void write(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

inline void open_screen() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SDL_Init(0);
  screen = SDL_SetVideoMode(640, 480, 32, SDL_SWSURFACE);
  if (!screen) std::abort();
}

// What every target's LLVMFuzzerInitialize does first.
inline void set_up() {
  enter_scratch_folder();
  open_screen();
}

}  // namespace fuzz

#endif
