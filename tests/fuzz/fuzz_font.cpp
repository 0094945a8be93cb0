// Fuzz target: the font image through caption rendering, as at start-up: the
// seven captions made and each drawn onto the screen.
#include "font.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::write("font.png", data, size);
  {
    font f;
    for (const char* text :
         {"korpane", "drumo", "halminkatro", "pelmuri", "kesk", "rohmo", "nuvi"})
      f.text(text);
    for (int i = 0; i < 8; ++i) f.draw(15 * i, 20 * i, i);
    // The demo keeps its surfaces to the end; here each run frees its own.
    for (SDL_Surface* s : f.surfaces) SDL_FreeSurface(s);
  }
  return 0;
}
