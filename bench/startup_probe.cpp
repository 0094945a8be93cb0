// Start-up probe: the demo's own main, ended at its first flip, which prints
// the wall clock then (microseconds since the epoch) for the caller to compare.
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "SDL.h"

extern "C" {

int __real_SDL_Flip(SDL_Surface* screen);

int __wrap_SDL_Flip(SDL_Surface* screen) {
  __real_SDL_Flip(screen);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  std::printf("first_flip_us %lld\n",
              static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
  std::fflush(stdout);
  _exit(0);  // the first frame is all this probe is for
}

}  // extern "C"
