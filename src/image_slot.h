// image_slot: how the scene classes keep their images, a surface and its
// top-left corner on the screen; and the shared loading and keying.
#ifndef IMAGE_SLOT_H
#define IMAGE_SLOT_H

#include <cstdint>
#include <cstdio>
#include <string>

#include "SDL.h"
#include "SDL_image.h"
#include "asset_check.h"

struct image_slot {
  SDL_Surface* surface;
  int32_t x;
  int32_t y;
};

inline SDL_Surface* cannot_load(const char* path, const char* why) {
  say_cannot_load(path, why);
  return nullptr;
}

// The image loader that says on standard error which file it could not read,
// so a missing layer of a scene is never a silent mystery. The pictures are
// PNG: decoded as PNG alone (guessing the format from the content would hand
// a damaged file to any of the library's decoders), and only once their
// chunks and size are checked.
inline SDL_Surface* load_image(const char* path) {
  std::string bytes, why;
  file_read got = read_file(path, kPictureFile, bytes, why);
  if (got == file_read::cannot_open) return cannot_load(path, SDL_GetError());
  if (got == file_read::whole) why = png_problem(bytes);
  if (!why.empty()) return cannot_load(path, why.c_str());
  SDL_RWops* src = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* s = src ? IMG_LoadPNG_RW(src) : nullptr;
  if (src) SDL_RWclose(src);
  return s ? s : cannot_load(path, SDL_GetError());
}

// The scenes keep their pictures in the screen's 32-bit XRGB layout, with
// per-pixel alpha off: a blit of a whole picture is then a plain copy instead
// of SDL's per-pixel converter, the noise's four-byte stores fit, and noise
// stored without alpha bits still shows. SDL_ConvertSurface carries a colour
// key over.
inline bool is_xrgb(const SDL_PixelFormat* f) {
  return f->BitsPerPixel == 32 && f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 &&
         f->Bmask == 0x000000ff && f->Amask == 0;
}

// The classic library converts into the padding byte as 0; SDL3 writes 255
// there, yet compares all 32 bits with a colour key mapped as 0, so no pixel
// would match. Kept 0 here, as SDL_MapRGB gives it on every library.
inline void clear_padding(SDL_Surface* s) {
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0) return;
  for (int y = 0; y < s->h; ++y) {
    Uint32* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) row[x] &= 0x00ffffff;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

inline SDL_Surface* load_picture(const char* path) {
  SDL_Surface* s = load_image(path);
  if (s && !is_xrgb(s->format)) {
    SDL_PixelFormat fmt = {};
    fmt.BitsPerPixel = 32;
    fmt.BytesPerPixel = 4;
    fmt.Rmask = 0x00ff0000;
    fmt.Gmask = 0x0000ff00;
    fmt.Bmask = 0x000000ff;
    fmt.Rshift = 16;
    fmt.Gshift = 8;
#ifndef __EMSCRIPTEN__  // its pixel formats carry no per-surface alpha
    fmt.alpha = 255;
#endif
    SDL_Surface* converted = SDL_ConvertSurface(s, &fmt, 0);
    if (!converted)
      std::fprintf(stderr, "demo: cannot convert %s: %s\n", path, SDL_GetError());
#ifndef __EMSCRIPTEN__  // its canvas reads that byte as alpha
    else
      clear_padding(converted);
#endif
    SDL_FreeSurface(s);
    s = converted;
  }
  if (s) SDL_SetAlpha(s, 0, 255);
  return s;
}

// Makes colour (r, g, b) of a loaded picture transparent.
inline void set_key(SDL_Surface* s, Uint8 r, Uint8 g, Uint8 b) {
  if (s) SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, r, g, b));
}

#endif
