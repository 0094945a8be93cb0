// The frame's place on a desktop and its pixels read back from there.
#include "placement.h"

#include "SDL.h"

namespace e2e {

namespace {
const int kW = 640, kH = 480;
}

bool over_sdl2() {
  return SDL_Linked_Version()->patch >= 50;
}

// On a 1920 x 1080 desktop the unscaled frame sits at (640, 300); the scaled one is 640 * 1080 /
// 480 = 1440 wide, at (240, 0).
Placement expected_placement(int desk_w, int desk_h) {
  if (!over_sdl2()) return {(desk_w - kW) / 2, (desk_h - kH) / 2, kW, kH};
  int w = kW * desk_h / kH;  // the full height, the aspect kept
  return {(desk_w - w) / 2, 0, w, desk_h};
}

std::string describe(const Placement& p) {
  return std::string(over_sdl2() ? "scaled to " : "centred at ") + std::to_string(p.w) +
         " x " + std::to_string(p.h) + " at (" + std::to_string(p.x) + ", " +
         std::to_string(p.y) + ")";
}

// With a width of 1440 each frame pixel covers 2.25 desktop pixels: x = 0 reads column 1 of the
// frame and x = 639 column 1438. Unscaled, the added half is cut off again and x reads itself.
Picture frame_in(const Picture& desk, const Placement& p) {
  Picture f = blank(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f.px[y * kW + x] = desk.at(p.x + static_cast<int>((x + 0.5) * p.w / kW),
                                 p.y + static_cast<int>((y + 0.5) * p.h / kH));
  return f;
}

std::string black_around(const Picture& desk, const Placement& p) {
  int others = 0;
  std::string first;
  for (int y = 0; y < desk.h; ++y)
    for (int x = 0; x < desk.w; ++x) {
      // Right and bottom edges are exclusive: for a frame 1440 wide at 240, column 1679 is inside
      // and 1680 must be black.
      bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
      if (inside || desk.at(x, y) == 0) continue;
      // Counts every stray pixel but describes just the first in row order.
      if (others++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(desk.at(x, y));
    }
  return others ? std::to_string(others) +
                      " pixels around the frame are not black; first " + first
                : "";
}

}  // namespace e2e
