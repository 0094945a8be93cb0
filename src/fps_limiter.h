// FPS_Limiter: holds the frame loop to at most 25 frames per second by sleeping
// out the rest of each 40 ms frame.
#ifndef FPS_LIMITER_H
#define FPS_LIMITER_H

#include <cstdint>

class FPS_Limiter {
 public:
  int32_t last_ticks;  // clock at the end of the previous Limit call

  FPS_Limiter();
  void Limit();
};

#endif
