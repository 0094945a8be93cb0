// font: renders captions once from the bitmap font "font.png" into surfaces of
// their own and draws them by index (0 is the font image itself).
#ifndef FONT_H
#define FONT_H

#include <string>
#include <vector>

#include "SDL.h"

class font {
 public:
  SDL_Surface* current_surface;        // the font image, then the latest caption
  std::vector<SDL_Surface*> surfaces;  // 0: font image; n: the n-th caption
  SDL_Rect src_rect;
  SDL_Rect dst_rect;

  font();
  ~font();
  void text(std::string s);
  void draw(int x, int y, int index);
};

#endif
