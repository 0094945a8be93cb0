// Preloaded into the demo: writes one line per play request, chunk release
// and flip, "play|free|flip MONOTONIC_MS CLOCK_MS FRAMES", to the file that
// DEMO_PLAY_LOG names, so that a test can time what it hears against what
// the program asked for. FRAMES is the chunk's length in 16-bit stereo frames.
#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

#include "SDL.h"
#include "SDL_mixer.h"

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void log_call(const char* what, const Mix_Chunk* chunk) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const char* path = std::getenv("DEMO_PLAY_LOG");
  if (!path) return;
  FILE* f = std::fopen(path, "a");
  if (!f) return;
  std::fprintf(f, "%s %.3f %u %lu\n", what, ts.tv_sec * 1e3 + ts.tv_nsec / 1e6,
               SDL_GetTicks(), chunk ? static_cast<unsigned long>(chunk->alen / 4) : 0UL);
  std::fclose(f);
}

}  // namespace

extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
  using Play = int (*)(int, Mix_Chunk*, int, int);
  static Play real = next<Play>("Mix_PlayChannelTimed");
  log_call("play", chunk);
  return real(channel, chunk, loops, ticks);
}

extern "C" void Mix_FreeChunk(Mix_Chunk* chunk) {
  using Free = void (*)(Mix_Chunk*);
  static Free real = next<Free>("Mix_FreeChunk");
  log_call("free", chunk);
  real(chunk);
}

// The frames around a release show how long the program's passes took there.
extern "C" int SDL_Flip(SDL_Surface* screen) {
  using Flip = int (*)(SDL_Surface*);
  static Flip real = next<Flip>("SDL_Flip");
  log_call("flip", nullptr);
  return real(screen);
}
