// FPS_Limiter: a frame lasts at least 40 ms, measured from the end of the
// previous Limit call; a slow frame is never made up later.
#include "fps_limiter.h"

#include "SDL.h"

static const int32_t kFrameMs = 1000 / 25;

FPS_Limiter::FPS_Limiter() : last_ticks(static_cast<int32_t>(SDL_GetTicks())) {}

void FPS_Limiter::Limit() {
  // Unsigned subtraction wraps with the 32-bit clock; as signed it stays small.
  int32_t elapsed =
      static_cast<int32_t>(SDL_GetTicks() - static_cast<uint32_t>(last_ticks));
  if (elapsed < kFrameMs) SDL_Delay(kFrameMs - elapsed);
  // Read after the sleep, so its lateness is not carried into the next frame.
  last_ticks = static_cast<int32_t>(SDL_GetTicks());
}
