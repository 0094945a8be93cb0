// image_slot: how the scene classes keep their images, a surface and its
// top-left corner on the screen.
#ifndef IMAGE_SLOT_H
#define IMAGE_SLOT_H

#include <cstdint>

#include "SDL.h"

struct image_slot {
  SDL_Surface* surface;
  int32_t x;
  int32_t y;
};

#endif
