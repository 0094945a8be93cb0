// vorlak: every frame is drawn whole: black, background, gravestone (the
// second one from 46 s), then the portrait in front.
#include "vorlak.h"

#include <cmath>

#include "loader.h"

extern SDL_Surface* screen;

static const uint32_t kSecondStoneMs = 46000;
static const uint32_t kSceneStartMs = 40000;

static void blit(SDL_Surface* s, SDL_Rect* dst) {
  if (s) SDL_UpperBlit(s, nullptr, screen, dst);
}

vorlak::vorlak() : images(), dst_rect() {
  for (image_slot& slot : images) slot.x = slot.y = 0;
  images[1].x = 500;
  images[1].y = 200;
  images[2].x = 0;
  images[2].y = 200;
  lataa_kuvat();
}

void vorlak::lataa_kuvat() {
  images[0].surface = load_picture("data/riimu.png");
  images[1].surface = load_picture("data/vorlak.png");
  images[2].surface = load_picture("data/hautakivi.png");
  images[3].surface = load_picture("data/velmon_hautakivi.png");
  set_key(images[1].surface, 255, 255, 255);
}

void vorlak::piirra() {
  SDL_FillRect(screen, nullptr, 0);
  blit(images[0].surface, nullptr);

  dst_rect.x = static_cast<Sint16>(images[2].x);
  dst_rect.y = static_cast<Sint16>(images[2].y);
  blit(SDL_GetTicks() < kSecondStoneMs ? images[2].surface : images[3].surface,
       &dst_rect);

  // The jitter is the sine of the raw millisecond count; the drift is 100
  // pixels a second from the scene's start.
  double a = 500.0 - 20.0 * std::sin(static_cast<double>(SDL_GetTicks()));
  uint32_t q = (SDL_GetTicks() - kSceneStartMs) / 10;
  images[1].x = static_cast<int32_t>(a - q);
  dst_rect.x = static_cast<Sint16>(images[1].x);
  dst_rect.y = static_cast<Sint16>(images[1].y);
  blit(images[1].surface, &dst_rect);
}
