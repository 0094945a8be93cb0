// Preloaded into the demo: writes one line per play request, chunk release,
// flip and mixing pass, "play|free|flip|mix MONOTONIC_MS CLOCK_MS FRAMES", and
// once the sound is open the audio driver the library took, "driver NAME", to the file
// that DEMO_PLAY_LOG names, so that a test can time what it hears against what the
// program asked for. FRAMES is the chunk's length in 16-bit stereo frames. The file is
// opened once and each line goes out in one write(2), so that a line costs the calling
// thread no more than one system call.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "SDL.h"
#include "SDL_mixer.h"

namespace {

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// -1 when DEMO_PLAY_LOG is unset or cannot be opened.
int log_fd() {
  static const int fd = [] {
    const char* path = std::getenv("DEMO_PLAY_LOG");
    return path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }();
  return fd;
}

void log_line(const char* line, int n) {
  int fd = log_fd();
  if (fd < 0 || n <= 0) return;
  if (write(fd, line, static_cast<size_t>(n)) != n)
    std::fprintf(stderr, "play_log: write to DEMO_PLAY_LOG failed\n");
}

void log_call(const char* what, unsigned long frames) {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  char line[96];
  log_line(line,
           std::snprintf(line, sizeof line, "%s %.3f %u %lu\n", what,
                         ts.tv_sec * 1e3 + ts.tv_nsec / 1e6, SDL_GetTicks(), frames));
}

unsigned long frames_of(const Mix_Chunk* chunk) {
  return chunk ? static_cast<unsigned long>(chunk->alen / 4) : 0UL;
}

using Callback = void (*)(void*, Uint8*, int);
Callback real_mix = nullptr;

// The mixer's pass, timed as it starts: a chunk asked for is first mixed in
// the pass after its request, so the passes tell how much of a request's
// delay is the mixer's period rather than the way to the speaker.
void logged_mix(void* userdata, Uint8* stream, int len) {
  log_call("mix", static_cast<unsigned long>(len / 4));
  real_mix(userdata, stream, len);
}

}  // namespace

extern "C" int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
  using Open = int (*)(SDL_AudioSpec*, SDL_AudioSpec*);
  static Open real = next<Open>("SDL_OpenAudio");
  real_mix = desired->callback;
  desired->callback = logged_mix;
  int result = real(desired, obtained);
  char name[32], line[64];
  if (result == 0 && SDL_AudioDriverName(name, sizeof name))
    log_line(line, std::snprintf(line, sizeof line, "driver %s\n", name));
  return result;
}

extern "C" int Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
  using Play = int (*)(int, Mix_Chunk*, int, int);
  static Play real = next<Play>("Mix_PlayChannelTimed");
  log_call("play", frames_of(chunk));
  return real(channel, chunk, loops, ticks);
}

extern "C" void Mix_FreeChunk(Mix_Chunk* chunk) {
  using Free = void (*)(Mix_Chunk*);
  static Free real = next<Free>("Mix_FreeChunk");
  log_call("free", frames_of(chunk));
  real(chunk);
}

// The frames around a release show how long the program's passes took there.
extern "C" int SDL_Flip(SDL_Surface* screen) {
  using Flip = int (*)(SDL_Surface*);
  static Flip real = next<Flip>("SDL_Flip");
  log_call("flip", 0);
  return real(screen);
}
