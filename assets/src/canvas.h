// What a running picture program paints on, and the steps it can take: each step
// reads its named parameters and paints into the canvas.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "font.h"
#include "params.h"
#include "picture.h"
#include "shapes.h"

struct Canvas {
  Image img;
  PngFormat format;
  Palette palette;
  std::optional<Shape> clip;
  const Font* font = nullptr;
  const std::map<std::string, Picture>* earlier = nullptr;
};

using Step = void (*)(Canvas&, const Params&);

// Shape steps: circle, ellipse, box, arch, poly, line.
Shape read_shape(const std::string& kind, const Params& p);
Style read_style(const Params& p, const Palette& palette);

// Scenery steps (scenery.cpp).
void step_vgrad(Canvas& c, const Params& p);
void step_glow(Canvas& c, const Params& p);
void step_stars(Canvas& c, const Params& p);
void step_ridge(Canvas& c, const Params& p);
void step_clouds(Canvas& c, const Params& p);
void step_reflect(Canvas& c, const Params& p);
void step_trees(Canvas& c, const Params& p);
void step_grass(Canvas& c, const Params& p);
void step_strands(Canvas& c, const Params& p);
void step_speckle(Canvas& c, const Params& p);
void step_vignette(Canvas& c, const Params& p);

// Carving steps (carving.cpp): runes in a row or along a band, font letters, cracks.
void step_runes(Canvas& c, const Params& p);
void step_runeband(Canvas& c, const Params& p);
void step_letters(Canvas& c, const Params& p);
void step_crack(Canvas& c, const Params& p);
