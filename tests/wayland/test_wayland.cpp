// The demo in a Wayland session, as GNOME, KDE and others start one today:
// through XWayland on every library, natively on SDL's Wayland driver where
// the library has one. The whole frame in 4:3 with black around it, the whole
// timeline, and Escape.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "checks.h"
#include "frames.h"
#include "harness.h"
#include "moments.h"
#include "output.h"
#include "placement.h"
#include "support.h"
#include "sway.h"

namespace e2e {
namespace {

const int kDeskW = 1920, kDeskH = 1080;
// A frame reaches the screen a repaint after its flip: allowed for in the
// clock readings a screenshot may show.
const uint32_t kRepaintMs = 80;

struct Session {
  const char* name;
  const char* driver;  // SDL_VIDEODRIVER
  bool through_x11;    // XWayland, or the compositor itself
};

void PrintTo(const Session& s, std::ostream* os) {
  *os << s.name;
}

const Session kSessions[] = {{"xwayland", "x11", true}, {"native", "wayland", false}};

class Wayland : public testing::TestWithParam<Session> {
 protected:
  void SetUp() override {
    std::string tool = missing_tool({"sway", "grim", "wtype", "xdotool", "setpriv"});
    if (!tool.empty()) GTEST_SKIP() << "skipped: " << tool << " is not installed";
    if (!GetParam().through_x11 && !over_sdl2())
      GTEST_SKIP() << "skipped: the classic SDL 1.2 has no Wayland driver";
    sway_ = std::make_unique<Sway>();
    ASSERT_EQ(sway_->problem(), "");
    // The session's user reads its own copy of the tree, of the program and
    // of the libraries it is run on: a checkout in a home of mode 0700 is
    // closed to that user, and the program would then load the system's SDL.
    tree_ = sway_->shared_dir("tree");
    copy_tree(run_dir(), tree_);
    demo_ = tree_ + "/demo-under-test";
    ASSERT_EQ(command({"cp", demo_exe(), demo_}), 0) << "cannot copy " << demo_exe();
    const char* path = std::getenv("LD_LIBRARY_PATH");
    std::string libs = sway_->shared_dir("lib");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (dir.empty()) continue;
      ASSERT_EQ(command({"cp", "-a", dir + "/.", libs}), 0) << "cannot copy " << dir;
    }
    if (path && *path) libs_ = libs;
    ASSERT_EQ(command({"chmod", "-R", "a+rX", tree_, libs}), 0);
  }

  std::unique_ptr<Demo> start() {
    Env env = sway_->env();
    env["SDL_VIDEODRIVER"] = GetParam().driver;
    env["SDL_AUDIODRIVER"] = "dummy";
    if (!libs_.empty()) env["LD_LIBRARY_PATH"] = libs_;
    // At normal priority, as a viewer's desktop runs it; only the compositor
    // is raised.
    return std::make_unique<Demo>(sway_->as_user({demo_}), tree_, env);
  }

  std::unique_ptr<Sway> sway_;
  std::string tree_, demo_, libs_;
};

// Standard error without the lines the graphics libraries under SDL write
// of themselves when they find no GPU (Mesa's EGL loader over SDL3 on
// Wayland): the demo's own must not be there, theirs are not its to silence.
std::string demo_err(const Demo& d) {
  std::string out;
  for (const std::string& l : fx::split_lines(d.err())) {
    bool library =
        l.empty() || l.rfind("libEGL warning: ", 0) == 0 || l.rfind("MESA: ", 0) == 0;
    if (!library) out += l + "\n";
  }
  return out;
}

// What differs between the screenshot and a frame the program may show in
// `w`, placed on the desktop as its library places it.
std::string check_shot(const Shot& s, const Assets& a, Window w) {
  Picture desk = load_picture(s.png);
  if (desk.w != kDeskW || desk.h != kDeskH)
    return "the desktop is " + std::to_string(desk.w) + " x " + std::to_string(desk.h);
  Placement p = expected_placement(kDeskW, kDeskH);
  std::string around = black_around(desk, p);
  if (!around.empty()) return describe(p) + ": " + around;
  Picture f = frame_in(desk, p);
  std::string name = s.name;
  if (name == "opening") return check_opening(f, a, w);
  if (name == "reveal") return check_reveal(f, a);
  return check_closing(f, a, w);
}

// A moment shot three times a frame apart: a compositor may be caught
// between two frames' repaints, so the first whole one counts.
std::vector<Shot> shoot(const Sway& sway, const Demo& d, const char* name) {
  return shots_of(d, name, [&](const std::string& file) {
    Shot s;
    s.from = d.now();
    s.png = sway.screenshot(file);
    s.to = d.now();
    s.taken = !s.png.empty();
    return s;
  });
}

TEST_P(Wayland, WholeTimelineInFourByThree) {
  std::unique_ptr<Demo> d = start();
  std::vector<std::vector<Shot>> shots;
  ASSERT_TRUE(d->wait_lines(first_report, 30000)) << "no frame-rate report; " << d->err();
  // The moments on the demo clock, as its seconds lines tell it.
  std::string missed;  // why the moments stopped short
  for (const Planned& p : real_run_shots(0)) {
    missed = moment_missed(*d, p);
    if (!missed.empty()) break;
    shots.push_back(shoot(*sway_, *d, p.name));
  }
  ASSERT_TRUE(d->wait_exit(70000)) << "still running after 70 s";
  EXPECT_EQ(d->status(), 0);
  EXPECT_GE(d->ended_at(), 50000) << "ended too early";
  EXPECT_LE(d->ended_at(), 53000) << "ended too late";
  EXPECT_EQ(demo_err(*d), "");

  Output out = split_output(d->lines());
  Sync sync = sync_clock(out.seconds);
  ASSERT_TRUE(sync.ok) << "no demo clock: the seconds lines are missing or wrong";
  ASSERT_EQ(shots.size(), real_run_shots(0).size()) << missed;
  Assets a = load_assets(tree_);
  for (const std::vector<Shot>& moment : shots) {
    std::string why = first_passing(moment, [&](const Shot& s) {
      Window w = clock_window(sync, s.from, s.to);
      w.lo = w.lo > kRepaintMs ? w.lo - kRepaintMs : 0;
      return check_shot(s, a, w);
    });
    EXPECT_EQ(why, "") << "screenshot " << moment.front().name;
  }
}

TEST_P(Wayland, EscapeEndsIt) {
  std::unique_ptr<Demo> d = start();
  ASSERT_TRUE(d->wait_lines(first_report, 30000)) << "no frame-rate report; " << d->err();
  // The compositor may hand the new window the keyboard a little after it
  // shows it, and a key sent before then goes nowhere: pressed again every
  // half second until the demo ends, or 3 s after the first.
  double pressed = d->now();
  int presses = 0;
  while (!d->wait_exit(d->now()) && d->now() < pressed + 3000) {
    ASSERT_TRUE(sway_->key("Escape", GetParam().through_x11)) << "the key was not sent";
    ++presses;
    d->wait_exit(d->now() + 500);
  }
  ASSERT_TRUE(d->wait_exit(d->now()))
      << "still running 3 s after Escape, pressed " << presses << " times";
  EXPECT_EQ(d->status(), 0);
  EXPECT_EQ(demo_err(*d), "");
}

INSTANTIATE_TEST_SUITE_P(Session, Wayland, testing::ValuesIn(kSessions), fx::ByName());

}  // namespace
}  // namespace e2e
