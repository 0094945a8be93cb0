// image_slot: how the scene classes keep their images, a surface and its
// top-left corner on the screen; and the shared loading and keying.
#ifndef IMAGE_SLOT_H
#define IMAGE_SLOT_H

#include <cstdint>
#include <cstdio>

#include "SDL.h"
#include "SDL_image.h"

struct image_slot {
  SDL_Surface* surface;
  int32_t x;
  int32_t y;
};

// IMG_Load that says on standard error which file it could not read, so a
// missing layer of a scene is never a silent mystery.
inline SDL_Surface* load_image(const char* path) {
  SDL_Surface* s = IMG_Load(path);
  if (!s) std::fprintf(stderr, "demo: cannot load %s: %s\n", path, SDL_GetError());
  return s;
}

// Makes colour (r, g, b) transparent. Per-pixel alpha goes off first: while it
// is on, blits ignore the key.
inline void set_key(SDL_Surface* s, Uint8 r, Uint8 g, Uint8 b) {
  if (!s) return;
  SDL_SetAlpha(s, 0, 255);
  SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, r, g, b));
}

#endif
