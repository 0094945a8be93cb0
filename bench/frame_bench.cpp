// Frame work on the real assets under the simulated clock: the heaviest opening
// frame, a full-width reveal frame and a closing frame, beside a plain copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "SDL.h"
#include "SDL_mixer.h"
#include "font.h"
#include "kommando.h"
#include "sim_sdl.h"
#include "vorlak.h"

extern SDL_Surface* screen;
extern int skene;
extern kommando Kommando;
extern font Font;
extern vorlak Vorlak;
void skene1();
void skene2();
extern "C" Uint32 __real_SDL_GetTicks(void);  // the clock the simulated SDL stands in for

namespace {

const char* const kCaptions[] = {"korpane", "drumo", "halminkatro", "pelmuri",
                                 "kesk",    "rohmo", "nuvi"};
const char* const kTracks[] = {"data/pilvikuja.ogg", "data/viking_rastuvo.ogg"};
const size_t kFrameBytes = 640 * 480 * 4;

// A frozen clock: every reading within the frame gives the same value.
void freeze_clock(uint32_t clock) {
  sim::st().now = clock;
  sim::st().read_cost = 0;
}

// The yardstick: one whole frame of pixels copied into the screen.
void BM_FrameCopy(benchmark::State& state) {
  std::vector<Uint8> frame(kFrameBytes, 0x5a);
  for (auto _ : state) {
    std::memcpy(screen->pixels, frame.data(), kFrameBytes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameCopy);

// An opening frame at the given phase time: half as many noise passes as
// milliseconds, drawing from 2000 ms on, then backdrop, arrow and captions.
void BM_OpeningFrame(benchmark::State& state) {
  const uint32_t clock = 20000;
  const uint32_t phase_ms = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    freeze_clock(clock);
    Kommando.phase = 666;
    Kommando.start_ticks = clock - phase_ms;
    skene = 1;
    skene1();
  }
}
BENCHMARK(BM_OpeningFrame)->ArgName("phase_ms")->Arg(15000)->Arg(2000);

// 10 s into the sweep both columns are off the screen and the rune slice
// spans its whole width; the second track counts as started already.
void BM_RevealFrame(benchmark::State& state) {
  const uint32_t clock = 30000;
  for (auto _ : state) {
    freeze_clock(clock);
    Kommando.phase = 667;
    Kommando.start_ticks = clock - 10000;
    Kommando.track2_started = 1;
    skene = 1;
    skene1();
  }
}
BENCHMARK(BM_RevealFrame);

// At 43 s the first gravestone stands and the portrait is wholly on screen.
void BM_ClosingFrame(benchmark::State& state) {
  for (auto _ : state) {
    freeze_clock(43000);
    skene = 2;
    skene2();
  }
}
BENCHMARK(BM_ClosingFrame);

// What the noise of the heaviest frame must spend however it is written:
// 7500 passes of nine rand calls, three per-pixel SDL_MapRGB calls and two
// clock reads each. The frame above reads the simulated clock; these read
// the real one.
void BM_NoiseRand(benchmark::State& state) {
  for (auto _ : state) {
    int sum = 0;
    for (int i = 0; i < 7500 * 9; ++i) sum += rand();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NoiseRand);

void BM_NoiseMapRGB(benchmark::State& state) {
  for (auto _ : state) {
    Uint32 sum = 0;
    for (int i = 0; i < 7500 * 3; ++i) {
      Uint8 v = i % 2 ? 255 : 0;
      sum += SDL_MapRGB(screen->format, v, v, v);
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NoiseMapRGB);

void BM_NoiseClockReads(benchmark::State& state) {
  for (auto _ : state) {
    Uint32 sum = 0;
    for (int i = 0; i < 7500 * 2; ++i) sum += __real_SDL_GetTicks();
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_NoiseClockReads);

// Start-up's image work: the three scene objects built afresh, as before the
// demo's main runs. The bench frees what they load; the demo never does.
void free_all(std::initializer_list<SDL_Surface*> surfaces) {
  for (SDL_Surface* s : surfaces) SDL_FreeSurface(s);
}

void BM_LoadImages(benchmark::State& state) {
  for (auto _ : state) {
    kommando k;
    font f;
    vorlak v;
    state.PauseTiming();
    free_all({k.images[1].surface, k.images[2].surface, k.images[3].surface,
              k.images[4].surface, f.surfaces[0], v.images[0].surface,
              v.images[1].surface, v.images[2].surface, v.images[3].surface});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadImages)->Unit(benchmark::kMillisecond);

// How a surface's pixels are laid out, for telling which blits must convert.
std::string layout(const SDL_Surface* s) {
  const SDL_PixelFormat* f = s->format;
  char text[96];
  std::snprintf(text, sizeof text, "%d bpp R %08x G %08x B %08x A %08x%s",
                f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask,
                s->flags & SDL_SRCCOLORKEY ? " keyed" : "");
  return text;
}

size_t image_bytes(const char* name, const SDL_Surface* s) {
  size_t bytes = static_cast<size_t>(s->w) * s->h * s->format->BytesPerPixel;
  std::printf("image %-24s %4dx%-4d %-48s %8zu\n", name, s->w, s->h, layout(s).c_str(),
              bytes);
  return bytes;
}

// The decoded images as the scene objects hold them, and both tracks decoded
// as the mixer holds them (44.1 kHz stereo S16: four bytes a sample).
int print_floor() {
  const struct {
    const char* name;
    const SDL_Surface* s;
  } held[] = {{"font.png", Font.surfaces[0]},
              {"mmh.png", Kommando.images[1].surface},
              {"arrow.png", Kommando.images[2].surface},
              {"swastika.png", Kommando.images[3].surface},
              {"riimu.png", Kommando.images[4].surface},
              {"riimu.png (closing)", Vorlak.images[0].surface},
              {"vorlak.png", Vorlak.images[1].surface},
              {"hautakivi.png", Vorlak.images[2].surface},
              {"velmon_hautakivi.png", Vorlak.images[3].surface}};
  size_t images = 0;
  for (const auto& h : held) images += image_bytes(h.name, h.s);
  std::printf("image %-24s %4dx%-4d %-48s\n", "screen", screen->w, screen->h,
              layout(screen).c_str());

  sim::st().real_mixer = true;
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) < 0) {
    std::fprintf(stderr, "bench: cannot open the audio device: %s\n", SDL_GetError());
    return 1;
  }
  size_t sound = 0;
  for (const char* track : kTracks) {
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromFile(track, "rb"), 1);
    if (!chunk) {
      std::fprintf(stderr, "bench: cannot load %s: %s\n", track, Mix_GetError());
      return 1;
    }
    std::printf("track %-24s %9u samples\n", track, chunk->alen / 4);
    sound += chunk->alen;
    Mix_FreeChunk(chunk);
  }
  Mix_CloseAudio();
  std::printf("floor_images %zu\nfloor_sound %zu\n", images, sound);
  return 0;
}

bool all_images_loaded() {
  for (int i = 1; i <= 4; ++i)
    if (!Kommando.images[i].surface) return false;
  for (const image_slot& slot : Vorlak.images)
    if (!slot.surface) return false;
  return Font.surfaces[0] != nullptr;
}

// The demo's start-up in the run-time tree: the scene objects load their
// images anew from there, then the screen is set and the captions rendered.
bool set_up(const std::string& run_dir) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sim::reset();
  if (chdir(run_dir.c_str()) != 0) {
    std::fprintf(stderr, "bench: no run-time tree at %s\n", run_dir.c_str());
    return false;
  }
  Kommando = kommando();
  Font = font();
  Vorlak = vorlak();
  if (!all_images_loaded()) {
    std::fprintf(stderr, "bench: images missing in %s (build the assets target)\n",
                 run_dir.c_str());
    return false;
  }
  SDL_Init(0);
  screen = SDL_SetVideoMode(640, 480, 32, SDL_FULLSCREEN | SDL_HWSURFACE);
  if (!screen) {
    std::fprintf(stderr, "bench: no video mode: %s\n", SDL_GetError());
    return false;
  }
  for (const char* text : kCaptions) Font.text(text);
  return true;
}

}  // namespace

// Own options: --run_dir=DIR (default: this build's run-time tree) and
// --floor (print the memory floor instead of benchmarking); the rest go to
// Google Benchmark.
int main(int argc, char** argv) {
  std::string run_dir = BENCH_RUN_DIR;
  bool floor = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--run_dir=", 0) == 0)
      run_dir = arg.substr(10);
    else if (arg == "--floor")
      floor = true;
    else
      rest.push_back(argv[i]);
  }
  if (!set_up(run_dir)) return 1;
  if (floor) return print_floor();
  int rest_count = static_cast<int>(rest.size());
  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  SDL_Quit();
  return 0;
}
