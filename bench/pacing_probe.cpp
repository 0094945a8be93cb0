// Pacing probe: the demo's own main with its frame limiter watched. Marks go to
// standard output in line with the demo's own lines: "@poll" where a pass
// begins, "@pass MS US WORK_US SLEEP_MS SLEPT_US" once the limiter has ended
// it: the pass by the limiter's own clock and by the monotonic clock, the work
// from the poll to the limiter, and the sleep asked for and really taken.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "SDL.h"
#include "fps_limiter.h"

namespace {

uint32_t requested_ms = 0;  // the latest sleep asked for in this pass
long slept_us = 0;          // how long it really took
long pass_end_us = 0;       // when the previous pass ended
long poll_us = 0;           // when this pass polled

long monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

}  // namespace

extern "C" {

int __real_SDL_PollEvent(SDL_Event* event);
void __real_SDL_Delay(Uint32 ms);
// FPS_Limiter::Limit by its linker name, so the limiter's own readings of the
// clock give the pass lengths.
void __real__ZN11FPS_Limiter5LimitEv(FPS_Limiter* limiter);

int __wrap_SDL_PollEvent(SDL_Event* event) {
  std::fputs("@poll\n", stdout);
  poll_us = monotonic_us();
  return __real_SDL_PollEvent(event);
}

void __wrap_SDL_Delay(Uint32 ms) {
  long start = monotonic_us();
  __real_SDL_Delay(ms);
  requested_ms = ms;
  slept_us = monotonic_us() - start;
}

// The pass runs from the end of the previous Limit call to the end of this one.
void __wrap__ZN11FPS_Limiter5LimitEv(FPS_Limiter* limiter) {
  int32_t before = limiter->last_ticks;
  long work_us = monotonic_us() - poll_us;
  requested_ms = 0;
  slept_us = 0;
  __real__ZN11FPS_Limiter5LimitEv(limiter);
  long now = monotonic_us();
  // The first pass also holds the start-up: it has no monotonic length.
  long pass_us = pass_end_us ? now - pass_end_us : 0;
  pass_end_us = now;
  std::printf("@pass %d %ld %ld %u %ld\n", limiter->last_ticks - before, pass_us, work_us,
              requested_ms, slept_us);
}

}  // extern "C"
