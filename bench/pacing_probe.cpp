// Pacing probe: the demo's own main with its frame limiter watched. Marks go to
// standard output in line with the demo's own lines: "@poll" where a pass
// begins, "@pass MS US WORK_US SLEEP_MS SLEPT_US" once the limiter has ended
// it: the pass by the limiter's own clock and by the monotonic clock, the work
// from the poll to the limiter, and the sleep asked for and really taken.
//
// The limiter is seen through the calls it makes: after the flip it reads the
// clock, may sleep, and reads the clock again; that last reading ends the pass.
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "SDL.h"

namespace {

enum class Stage { kFrame, kFlipped, kLimiting };

Stage stage = Stage::kFrame;
uint32_t requested_ms = 0;  // the sleep asked for in this pass
long slept_us = 0;          // how long it really took
long work_us = 0;           // from the poll to the limiter's first reading
long pass_end_us = 0;       // when the previous pass ended
long poll_us = 0;           // when this pass polled
uint32_t pass_end_ticks = 0;

long monotonic_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000L + t.tv_nsec / 1000;
}

// The first pass also holds the start-up: it has no length of its own.
void end_pass(uint32_t ticks) {
  long now = monotonic_us();
  bool first = pass_end_us == 0;
  std::printf("@pass %u %ld %ld %u %ld\n", first ? 0u : ticks - pass_end_ticks,
              first ? 0L : now - pass_end_us, work_us, requested_ms, slept_us);
  pass_end_us = now;
  pass_end_ticks = ticks;
}

}  // namespace

extern "C" {

int __real_SDL_PollEvent(SDL_Event* event);
void __real_SDL_Delay(Uint32 ms);
int __real_SDL_Flip(SDL_Surface* screen);
Uint32 __real_SDL_GetTicks(void);

int __wrap_SDL_PollEvent(SDL_Event* event) {
  std::fputs("@poll\n", stdout);
  poll_us = monotonic_us();
  return __real_SDL_PollEvent(event);
}

int __wrap_SDL_Flip(SDL_Surface* screen) {
  int result = __real_SDL_Flip(screen);
  stage = Stage::kFlipped;
  return result;
}

void __wrap_SDL_Delay(Uint32 ms) {
  long start = monotonic_us();
  __real_SDL_Delay(ms);
  requested_ms = ms;
  slept_us = monotonic_us() - start;
}

Uint32 __wrap_SDL_GetTicks(void) {
  Uint32 ticks = __real_SDL_GetTicks();
  if (stage == Stage::kFlipped) {
    work_us = monotonic_us() - poll_us;
    requested_ms = 0;
    slept_us = 0;
    stage = Stage::kLimiting;
  } else if (stage == Stage::kLimiting) {
    end_pass(ticks);
    stage = Stage::kFrame;
  }
  return ticks;
}

}  // extern "C"
