// kommando: noise, backdrop and arrow of the opening phase; the symbol sweep
// and the rune reveal of the sweep phase; the two music tracks.
#include "kommando.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "loader.h"

extern SDL_Surface* screen;

static const uint32_t kOpeningMs = 15000;
static const uint32_t kNoiseFromMs = 2000;
static const int kSprites = 30;
static const int kRowPitch = 18;
// The sweep's two columns, one pixel per 10 ms: the odd rows come in from
// beyond the right edge, the even rows from left of the screen. The rune shows
// once the columns have passed each other by more than the reveal gap, and its
// slice starts that far right of the left-moving column.
static const int kRightColumnStart = 740;
static const int kLeftColumnStart = -100;
static const int kRevealGap = 81;

static void blit(SDL_Surface* src, SDL_Rect* src_rect, SDL_Rect* dst_rect) {
  if (src) SDL_UpperBlit(src, src_rect, screen, dst_rect);
}

static uint32_t phase_time(uint32_t start) {
  return SDL_GetTicks() - start;
}

// Where each column stands after e ms of the phase, in fractional pixels.
static double right_column(uint32_t e) {
  return kRightColumnStart - e / 10.0;
}

static double left_column(uint32_t e) {
  return e / 10.0 + kLeftColumnStart;
}

// One noise pixel: colour, row, column drawn in that order.
static void store_noise(SDL_Surface* target, const SDL_PixelFormat* fmt, Uint8* pixels,
                        bool store) {
  Uint8 v = rand() % 2 == 1 ? 255 : 0;
  Uint32 c = SDL_MapRGB(fmt, v, v, v);
  int row = rand() % target->h;
  int col = rand() % target->w;
  if (store) *reinterpret_cast<Uint32*>(pixels + row * target->pitch + col * 4) = c;
}

// Noise pixels accumulate in the backdrop and the arrow themselves; the
// screen's own only show where the backdrop leaves it uncovered. The pass
// count is half the phase time, read again before every pass.
static void noise(kommando& k) {
  bool locked = false;
  bool screen_ok = true;
  if (SDL_MUSTLOCK(screen)) {
    locked = SDL_LockSurface(screen) == 0;
    screen_ok = locked;  // a failed lock leaves out this frame's screen noise
  }
  Uint8* screen_pixels = static_cast<Uint8*>(screen->pixels);
  SDL_Surface* backdrop = k.images[1].surface;
  SDL_Surface* arrow = k.images[2].surface;
  for (uint32_t i = 0; i < phase_time(k.start_ticks) / 2; ++i) {
    if (phase_time(k.start_ticks) <= kNoiseFromMs) continue;
    store_noise(screen, screen->format, screen_pixels, screen_ok);
    if (backdrop)
      store_noise(backdrop, screen->format, static_cast<Uint8*>(backdrop->pixels), true);
    if (arrow)
      store_noise(arrow, arrow->format, static_cast<Uint8*>(arrow->pixels), true);
  }
  if (locked) SDL_UnlockSurface(screen);
}

kommando::kommando()
    : start_ticks(0),
      track1(nullptr),
      track2(nullptr),
      dst_rect(),
      src_rect(),
      phase(666),
      images(),
      track2_started(0) {
  lataa_kuvat();
  track2_started = 0;
}

void kommando::lataa_kuvat() {
  images[1].surface = load_picture("data/mmh.png");
  images[2].surface = load_picture("data/arrow.png");
  images[3].surface = load_picture("data/swastika.png");
  images[4].surface = load_picture("data/riimu.png");
  set_key(images[2].surface, 0, 0, 0);
  set_key(images[3].surface, 255, 255, 255);
}

void kommando::loadplay_audio() {
  start_ticks = SDL_GetTicks();
  track1 = load_track("data/pilvikuja.ogg");
  track2 = load_track("data/viking_rastuvo.ogg");
  if (!track1) printf("Mix_LoadWAV: %s\n", SDL_GetError());
  if (Mix_PlayChannelTimed(-1, track1, 0, -1) == -1)
    printf("Mix_PlayChannel: %s\n", SDL_GetError());
}

void kommando::piirra() {
  if (phase_time(start_ticks) > kOpeningMs || phase == 667) {
    if (phase == 666) {
      track2_started = 0;
      start_ticks = SDL_GetTicks();
      phase = 667;
    }
    clear();
    return;
  }
  noise(*this);
  blit(images[1].surface, nullptr, nullptr);
  images[2].x = 500;
  images[2].y =
      static_cast<int32_t>(std::trunc(std::sin(SDL_GetTicks() / 600.0) * 100.0)) + 200;
  dst_rect.x = static_cast<Sint16>(images[2].x);
  dst_rect.y = static_cast<Sint16>(images[2].y);
  blit(images[2].surface, nullptr, &dst_rect);
}

bool kommando::piirranx() {
  return phase != 667;
}

void kommando::flush() {
  Mix_FreeChunk(track1);
  Mix_FreeChunk(track2);
  track1 = nullptr;
  track2 = nullptr;
}

void kommando::clear() {
  dst_rect.x = 0;
  dst_rect.y = 0;
  for (int i = 0; i < kSprites; ++i) {
    int step = static_cast<int>(phase_time(start_ticks) / 10);
    dst_rect.x = static_cast<Sint16>(i % 2 == 1 ? kRightColumnStart - step
                                                : step + kLeftColumnStart);
    dst_rect.y = static_cast<Sint16>(kRowPitch * i);
    blit(images[3].surface, nullptr, &dst_rect);
  }

  double a = right_column(phase_time(start_ticks));
  double b = left_column(phase_time(start_ticks));
  if (!(a - b < -kRevealGap)) return;

  if (track2_started == 0) {
    track2_started = SDL_GetTicks() - 1;
    Mix_PlayChannelTimed(-1, track2, 0, -1);
  }

  // The slice lies where the rune does in its image, so it is uncovered in place.
  src_rect.x =
      static_cast<Sint16>(std::trunc(right_column(phase_time(start_ticks))) + kRevealGap);
  src_rect.y = 0;
  src_rect.w = static_cast<Uint16>(
      static_cast<int>(std::trunc(left_column(phase_time(start_ticks)))) - src_rect.x);
  src_rect.h = 480;
  dst_rect.x =
      static_cast<Sint16>(std::trunc(right_column(phase_time(start_ticks))) + kRevealGap);
  dst_rect.y = 0;
  std::cout << SDL_GetTicks() / 1000 << "\n";
  blit(images[4].surface, &src_rect, &dst_rect);
}
