// Fuzz target: a scene picture through the load, check and conversion the
// scenes use, keyed and blitted onto the screen as a frame draws it.
#include "fuzz_common.h"
#include "loader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write("data/picture.png", data, size);
  SDL_Surface* s = load_picture("data/picture.png");
  if (!s) return 0;
  if (s->w < 1 || s->h < 1) std::abort();  // the noise divides by both
  set_key(s, 255, 255, 255);
  SDL_Rect at = {-10, 20, 0, 0};
  SDL_UpperBlit(s, nullptr, screen, &at);
  SDL_FreeSurface(s);
  return 0;
}
