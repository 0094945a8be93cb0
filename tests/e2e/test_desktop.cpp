// The demo on a desktop larger than its frame, with a window manager, as most
// viewers run it: the classic library shows the frame centred, the one over
// SDL2 scales it to the desktop's height with its aspect kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "SDL.h"
#include "frames.h"
#include "harness.h"
#include "output.h"
#include "support.h"

namespace e2e {
namespace {

const int kDeskW = 1920, kDeskH = 1080, kW = 640, kH = 480;

// The library under this process is the demo's too (the same environment);
// the SDL 1.2 over SDL2 numbers its releases from 1.2.50 on.
bool over_sdl2() {
  return SDL_Linked_Version()->patch >= 50;
}

// Where the frame lands on the desktop.
struct Placement {
  int x, y, w, h;
};

Placement expected_placement() {
  if (!over_sdl2()) return {(kDeskW - kW) / 2, (kDeskH - kH) / 2, kW, kH};
  int w = kW * kDeskH / kH;  // 1440: the full height, the aspect kept
  return {(kDeskW - w) / 2, 0, w, kDeskH};
}

// The frame back at 640 x 480, each pixel read at the middle of the block it
// was scaled to, so any rounding of a nearest-neighbour scaler reads it right.
Picture frame_in(const Picture& desk, const Placement& p) {
  Picture f = blank(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f.px[y * kW + x] = desk.at(p.x + static_cast<int>((x + 0.5) * p.w / kW),
                                 p.y + static_cast<int>((y + 0.5) * p.h / kH));
  return f;
}

// "" when the desktop is black outside the frame, else the first other pixel.
std::string black_around(const Picture& desk, const Placement& p) {
  int others = 0;
  std::string first;
  for (int y = 0; y < desk.h; ++y)
    for (int x = 0; x < desk.w; ++x) {
      bool inside = x >= p.x && x < p.x + p.w && y >= p.y && y < p.y + p.h;
      if (inside || desk.at(x, y) == 0) continue;
      if (others++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(desk.at(x, y));
    }
  return others ? std::to_string(others) +
                      " pixels around the frame are not black; first " + first
                : "";
}

TEST(Desktop, ShowsTheWholeFrameCentredOrScaled) {
  Xvfb x(std::to_string(kDeskW) + "x" + std::to_string(kDeskH) + "x24");
  ASSERT_TRUE(x.ok()) << "no X server";
  WindowManager wm(x);
  ASSERT_TRUE(wm.ok()) << "openbox did not take over the screen";
  fx::TempDir dir;
  Demo d({demo_exe()}, run_dir(),
         {{"SDL_VIDEODRIVER", "x11"},
          {"DISPLAY", x.display()},
          {"SDL_AUDIODRIVER", "dummy"}});
  // The first report comes about a second in, before the noise starts.
  ASSERT_TRUE(d.wait_lines(first_report, 30000)) << "no frame-rate report; " << d.err();
  Shot s = screenshot(x, d, "desktop", dir.path);
  d.signal(SIGTERM);
  ASSERT_TRUE(d.wait_exit(d.now() + 5000)) << "no exit after SIGTERM";
  EXPECT_EQ(d.status(), 0);

  std::string png = to_png(s);
  ASSERT_NE(png, "") << "no screenshot";
  Picture desk = load_picture(png);
  ASSERT_EQ(desk.w, kDeskW);
  ASSERT_EQ(desk.h, kDeskH);
  Placement p = expected_placement();
  SCOPED_TRACE(std::string(over_sdl2() ? "scaled to " : "centred at ") +
               std::to_string(p.w) + " x " + std::to_string(p.h) + " at (" +
               std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
  EXPECT_EQ(black_around(desk, p), "");
  EXPECT_EQ(check_opening(frame_in(desk, p), load_assets(run_dir()), {0, 2000}), "");
}

}  // namespace
}  // namespace e2e
