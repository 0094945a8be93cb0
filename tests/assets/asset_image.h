// Test helpers for the generated pictures: loading through SDL_image as the demo
// does and naming files in the run directory; pixels come from the support
// library.
#pragma once
#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#include <memory>
#include <string>

#include "support.h"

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
