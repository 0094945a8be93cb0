// Where the demo's 640 x 480 frame lands on a larger desktop, and reading it
// back from a screenshot of the whole desktop.
#ifndef E2E_PLACEMENT_H
#define E2E_PLACEMENT_H

#include <string>

#include "frames.h"

namespace e2e {

// The library under this process is the demo's too (the same environment);
// the SDL 1.2 over SDL2 numbers its releases from 1.2.50 on.
bool over_sdl2();

struct Placement {
  int x, y, w, h;
};

// The classic library shows the frame unscaled in the middle; the one over
// SDL2 scales it to the desktop's height with its aspect kept.
Placement expected_placement(int desk_w, int desk_h);
std::string describe(const Placement& p);  // "scaled to 1440 x 1080 at (240, 0)"

// The frame back at 640 x 480, each pixel read at the middle of the block it
// was scaled to, so any rounding of a nearest-neighbour scaler reads it right.
Picture frame_in(const Picture& desk, const Placement& p);

// "" when the desktop is black outside the frame, else the first other pixel.
std::string black_around(const Picture& desk, const Placement& p);

}  // namespace e2e

#endif
