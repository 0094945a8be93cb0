// The demo on a desktop larger than its frame, with a window manager, as most
// viewers run it: the classic library shows the frame centred, the one over
// SDL2 scales it to the desktop's height with its aspect kept.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <string>

#include "frames.h"
#include "harness.h"
#include "output.h"
#include "placement.h"
#include "support.h"

namespace e2e {
namespace {

const int kDeskW = 1920, kDeskH = 1080;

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
  EXPECT_EQ(d.status(), 0) << d.err();

  std::string png = to_png(s);
  ASSERT_NE(png, "") << "no screenshot";
  Picture desk = load_picture(png);
  ASSERT_EQ(desk.w, kDeskW);
  ASSERT_EQ(desk.h, kDeskH);
  Placement p = expected_placement(kDeskW, kDeskH);
  SCOPED_TRACE(describe(p));
  EXPECT_EQ(black_around(desk, p), "");
  // The demo clock starts after the launch, so it cannot read more than the
  // time since then; a slow start-up puts the first report later.
  Window w{0, static_cast<uint32_t>(std::ceil(s.to))};
  EXPECT_EQ(check_opening(frame_in(desk, p), load_assets(run_dir()), w), "");
}

}  // namespace
}  // namespace e2e
