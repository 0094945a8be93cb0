// kommando: the opening scene. A backdrop and a bobbing arrow decay under
// noise for 15 s, then symbol sprites sweep in and uncover the rune image.
#ifndef KOMMANDO_H
#define KOMMANDO_H

#include <cstdint>

#include "SDL.h"
#include "SDL_mixer.h"
#include "image_slot.h"

class kommando {
 public:
  uint32_t start_ticks;  // clock at the start of the current phase
  Mix_Chunk* track1;
  Mix_Chunk* track2;
  SDL_Rect dst_rect;
  SDL_Rect src_rect;
  int32_t phase;            // 666 opening phase, 667 sweep phase
  image_slot images[5];     // 1 backdrop, 2 arrow, 3 symbol sprite, 4 rune image
  uint32_t track2_started;  // 0 until the second track has been started

  kommando();
  void lataa_kuvat();
  void loadplay_audio();
  void piirra();
  bool piirranx();
  void flush();
  void clear();
};

#endif
