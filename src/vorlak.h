// vorlak: the closing scene. A gravestone over the rune background and a
// portrait drifting right to left with a sideways jitter.
#ifndef VORLAK_H
#define VORLAK_H

#include "SDL.h"
#include "image_slot.h"

class vorlak {
 public:
  image_slot images[4];  // 0 background, 1 portrait, 2 and 3 the gravestones
  SDL_Rect dst_rect;

  vorlak();
  void lataa_kuvat();
  void piirra();
};

#endif
