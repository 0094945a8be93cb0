// Start-up probe: the demo's own main, ended at its first flip, which prints
// the wall clock then (microseconds since the epoch) for the caller to compare;
// std::chrono's, so that the probe cross-built for Windows reads the clock its
// caller reads (Wine's is the Linux one).
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "SDL.h"

extern "C" {

int __real_SDL_Flip(SDL_Surface* screen);

int __wrap_SDL_Flip(SDL_Surface* screen) {
  __real_SDL_Flip(screen);
  auto now = std::chrono::system_clock::now().time_since_epoch();
  std::printf("first_flip_us %lld\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
  std::fflush(stdout);
  _exit(0);  // the first frame is all this probe is for
}

}  // extern "C"
