// The demo's own main on a simulated clock, for the groups about files:
// every sleep it asks for passes at once and moves the clock on by as much,
// so its whole timeline takes as long as its frames' work, and what it
// prints and how it ends are those of a real run. Until the first sleep the
// clock is the library's, so start-up reads as it does.
#include "SDL.h"

namespace {

bool started = false;
Uint32 base = 0;   // the library's clock at the first sleep
Uint32 slept = 0;  // the sleeps asked for since

}  // namespace

extern "C" {

Uint32 __real_SDL_GetTicks(void);

Uint32 __wrap_SDL_GetTicks(void) {
  return started ? base + slept : __real_SDL_GetTicks();
}

void __wrap_SDL_Delay(Uint32 ms) {
  if (!started) base = __real_SDL_GetTicks(), started = true;
  slept += ms;
}
}
