// Test helpers for the generated pictures: loading through SDL_image as the demo
// does, reading one pixel's colour, and naming files in the run directory.
#pragma once
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <memory>
#include <string>

struct SurfaceFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

inline std::string run_file(const std::string& name) {
  return std::string(DEMO_RUN_DIR) + "/" + name;
}

inline Surface load_image(const std::string& path) {
  return Surface(IMG_Load(path.c_str()));
}

struct Rgba {
  Uint8 r = 0, g = 0, b = 0, a = 0;
  bool same_rgb(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline Rgba pixel_at(SDL_Surface* s, int x, int y) {
  const Uint8* p =
      static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  switch (s->format->BytesPerPixel) {
    case 1:
      v = *p;
      break;
    case 3:
      v = p[0] | (p[1] << 8) | (p[2] << 16);
      break;  // little-endian host
    case 4:
      v = *reinterpret_cast<const Uint32*>(p);
      break;
  }
  Rgba c;
  SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

inline std::string describe(const Rgba& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
         std::to_string(c.b) + ", alpha " + std::to_string(c.a) + ")";
}
