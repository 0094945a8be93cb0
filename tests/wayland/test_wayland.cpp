// The demo in a Wayland session, as GNOME, KDE and others start one today,
// on sway, weston, KWin and mutter: through XWayland on every library,
// natively on SDL's Wayland driver where the library has one. The whole frame
// in 4:3 with black around it, the whole timeline, Escape, and the
// compositor's memory flat; under mutter, whose headless back end grows with
// every frame, the opening and SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "checks.h"
#include "desktop.h"
#include "frames.h"
#include "harness.h"
#include "moments.h"
#include "output.h"
#include "placement.h"
#include "support.h"

namespace e2e {
namespace {

// A frame reaches the screen a repaint after its flip: allowed for in the
// clock readings a screenshot may show.
const uint32_t kRepaintMs = 80;

// The compositor's resident memory may grow this much over a whole run, some
// eight output-sized buffers: sway, weston and KWin grew by 8 to 24 MB (their
// screenshots' buffers among it), mutter headless grows by some 200 MB a
// second.
const long kMemoryGrowthKb = 64 * 1024;

struct Session {
  const char* desktop;
  const char* name;    // xwayland or native
  const char* driver;  // SDL_VIDEODRIVER
  bool through_x11;    // XWayland, or the compositor itself
};

void PrintTo(const Session& s, std::ostream* os) {
  *os << s.desktop << "_" << s.name;
}

std::string test_name(const testing::TestParamInfo<Session>& info) {
  return std::string(info.param.desktop) + "_" + info.param.name;
}

const Session kWholeRuns[] = {
    {"sway", "xwayland", "x11", true},   {"sway", "native", "wayland", false},
    {"weston", "xwayland", "x11", true}, {"weston", "native", "wayland", false},
    {"kwin", "xwayland", "x11", true},   {"kwin", "native", "wayland", false}};
const Session kShortRuns[] = {{"mutter", "xwayland", "x11", true},
                              {"mutter", "native", "wayland", false}};

class Wayland : public testing::TestWithParam<Session> {
 protected:
  void SetUp() override {
    std::string tool = missing_tool(desktop_tools(GetParam().desktop));
    if (!tool.empty()) GTEST_SKIP() << "skipped: " << tool << " is not installed";
    if (!GetParam().through_x11 && !over_sdl2())
      GTEST_SKIP() << "skipped: the classic SDL 1.2 has no Wayland driver";
    std::string why = unjudged(GetParam().desktop, GetParam().through_x11);
    if (!why.empty()) GTEST_SKIP() << "skipped: " << why;
    desk_ = start_desktop(GetParam().desktop);
    ASSERT_EQ(desk_->problem(), "");
    // The session's user reads its own copy of the tree, of the program and
    // of the libraries it is run on: a checkout in a home of mode 0700 is
    // closed to that user, and the program would then load the system's SDL.
    tree_ = desk_->shared_dir("tree");
    copy_tree(run_dir(), tree_);
    demo_ = tree_ + "/demo-under-test";
    ASSERT_EQ(command({"cp", demo_exe(), demo_}), 0) << "cannot copy " << demo_exe();
    const char* path = std::getenv("LD_LIBRARY_PATH");
    std::string libs = desk_->shared_dir("lib");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
      if (dir.empty()) continue;
      ASSERT_EQ(command({"cp", "-a", dir + "/.", libs}), 0) << "cannot copy " << dir;
    }
    if (path && *path) libs_ = libs;
    ASSERT_EQ(command({"chmod", "-R", "a+rX", tree_, libs}), 0);
  }

  std::unique_ptr<Demo> start() {
    Env env = desk_->env();
    env["SDL_VIDEODRIVER"] = GetParam().driver;
    env["SDL_AUDIODRIVER"] = "dummy";
    if (!libs_.empty()) env["LD_LIBRARY_PATH"] = libs_;
    // As a viewer runs it: normal priority, whatever the compositor's.
    return std::make_unique<Demo>(desk_->as_user({demo_}), tree_, env);
  }

  std::unique_ptr<Desktop> desk_;
  std::string tree_, demo_, libs_;
};

// The compositor's resident memory every quarter second while the demo runs.
class MemoryLog {
 public:
  MemoryLog(const Desktop& desk, const Demo& d)
      : thread_([this, &desk, &d] {
          while (!stop_) {
            long kb = desk.compositor_kb();
            {
              std::lock_guard<std::mutex> lock(mu_);
              log_.emplace_back(d.now(), kb);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
          }
        }) {}
  ~MemoryLog() {
    stop_ = true;
    thread_.join();
  }
  // (ms since the demo's launch, kB), the first taken at once.
  std::vector<std::pair<double, long>> samples() const {
    std::lock_guard<std::mutex> lock(mu_);
    return log_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::pair<double, long>> log_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Standard error without the lines the libraries under SDL write of
// themselves: Mesa's EGL loader when it finds no GPU (over SDL3 on Wayland),
// and libdecor where a compositor leaves window frames to the client
// (weston, mutter) and no frame plugin is installed, which a full-screen
// window does without. The demo's own must not be there, theirs are not its
// to silence.
const char* const kLibraryLines[] = {
    "libEGL warning: ", "MESA: ", "Couldn't open plugin directory: ",
    "No plugins found, falling back on no decorations"};

std::string demo_err(const Demo& d) {
  std::string out;
  for (const std::string& l : fx::split_lines(d.err())) {
    bool library = l.empty();
    for (const char* start : kLibraryLines) library = library || l.rfind(start, 0) == 0;
    if (!library) out += l + "\n";
  }
  return out;
}

// weston's panel along the top of the output stays drawn over the classic
// library's full-screen window, an X11 one that does not ask to be full
// screen (see the README); the frame in the middle is clear of it.
const int kWestonPanelRows = 32;

int panel_rows(const std::string& desktop) {
  return desktop == "weston" && !over_sdl2() ? kWestonPanelRows : 0;
}

// What differs between the screenshot and a frame the program may show in
// `w`, placed on the desktop as its library places it; the top `panel` rows
// left out of the black around it.
std::string check_shot(const Shot& s, const Assets& a, Window w, int panel) {
  Picture desk = load_picture(s.png);
  if (desk.w != kDeskW || desk.h != kDeskH)
    return "the desktop is " + std::to_string(desk.w) + " x " + std::to_string(desk.h);
  Placement p = expected_placement(kDeskW, kDeskH);
  if (panel > p.y)
    return "a panel of " + std::to_string(panel) + " rows would cover the frame";
  std::fill(desk.px.begin(), desk.px.begin() + size_t(panel) * desk.w, 0u);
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
std::vector<Shot> shoot(const Desktop& desk, const Demo& d, const char* name) {
  return shots_of(d, name, [&](const std::string& file) {
    Shot s;
    s.from = d.now();
    s.png = desk.screenshot(file);
    s.to = d.now();
    s.taken = !s.png.empty();
    return s;
  });
}

TEST_P(Wayland, WholeTimelineInFourByThree) {
  std::unique_ptr<Demo> d = start();
  std::vector<std::vector<Shot>> shots;
  ASSERT_TRUE(d->wait_lines(first_report, 30000)) << "no frame-rate report; " << d->err();
  MemoryLog memory_log(*desk_, *d);
  // The moments on the demo clock, as its seconds lines tell it.
  std::string missed;  // why the moments stopped short
  for (const Planned& p : real_run_shots(0)) {
    missed = moment_missed(*d, p);
    if (!missed.empty()) break;
    shots.push_back(shoot(*desk_, *d, p.name));
  }
  ASSERT_TRUE(d->wait_exit(70000)) << "still running after 70 s";
  std::vector<std::pair<double, long>> memory = memory_log.samples();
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
      return check_shot(s, a, w, panel_rows(GetParam().desktop));
    });
    EXPECT_EQ(why, "") << "screenshot " << moment.front().name;
  }
  ASSERT_FALSE(memory.empty());
  long start = memory.front().second, most = start;
  for (const auto& [at, kb] : memory) most = std::max(most, kb);
  EXPECT_GT(start, 0) << "the compositor's memory could not be read";
  EXPECT_LE(most - start, kMemoryGrowthKb)
      << "the compositor grew from " << start / 1024 << " MB at the first report to "
      << most / 1024 << " MB";
  std::cerr << "the compositor's memory: " << start / 1024
            << " MB at the first report, at most " << most / 1024 << " MB\n";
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
    ASSERT_TRUE(desk_->key("Escape", GetParam().through_x11)) << "the key was not sent";
    ++presses;
    d->wait_exit(d->now() + 500);
  }
  ASSERT_TRUE(d->wait_exit(d->now()))
      << "still running 3 s after Escape, pressed " << presses << " times";
  EXPECT_EQ(d->status(), 0);
  EXPECT_EQ(demo_err(*d), "");
}

// mutter headless keeps about one output-sized buffer a frame for every
// client (some 200 MB a second), so a whole run would take some 10 GB: a
// short one serves for the picture, ended as a desktop's log-out ends it.
class ShortRun : public Wayland {};

TEST_P(ShortRun, OpeningThenSigterm) {
  std::unique_ptr<Demo> d = start();
  ASSERT_TRUE(d->wait_lines(first_report, 30000)) << "no frame-rate report; " << d->err();
  Planned opening = real_run_shots(0).front();
  std::string missed = moment_missed(*d, opening);
  ASSERT_EQ(missed, "");
  std::vector<Shot> shots = shoot(*desk_, *d, opening.name);
  d->signal(SIGTERM);
  ASSERT_TRUE(d->wait_exit(d->now() + 3000)) << "still running 3 s after SIGTERM";
  EXPECT_EQ(d->status(), 0);
  EXPECT_EQ(demo_err(*d), "");
  // The opening prints no seconds lines: the demo clock lies between its
  // start and the time since the launch.
  Assets a = load_assets(tree_);
  std::string why = first_passing(shots, [&](const Shot& s) {
    return check_shot(s, a, Window{0, static_cast<uint32_t>(s.to)}, 0);
  });
  EXPECT_EQ(why, "") << "screenshot " << opening.name;
}

INSTANTIATE_TEST_SUITE_P(Session, Wayland, testing::ValuesIn(kWholeRuns), test_name);
INSTANTIATE_TEST_SUITE_P(Session, ShortRun, testing::ValuesIn(kShortRuns), test_name);

}  // namespace
}  // namespace e2e
