// A Windows zip, unpacked, under Wine on a private X server: a whole run,
// what it writes to stdout.txt and shows, and where on the desktop; then runs
// that Escape or a close request end early, one on another desktop's size, or
// that lack a picture or a sound device. The zip over SDL3 runs on desktops
// larger than its frame, the classic one on a screen of the frame's size.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "checks.h"
#include "frames.h"
#include "harness.h"
#include "moments.h"
#include "output.h"
#include "support.h"
#include "wine.h"

namespace win {
namespace {

using e2e::Output;
using e2e::Planned;
using e2e::Shot;

// How long Wine may take to put the program's window up.
const double kWindowMs = 20000;
// Why no window came: the wait ran out, or Wine ended first.
std::string no_window(e2e::Demo& d) {
  std::string why = "no window of the program within 20 s of the launch";
  if (d.wait_exit(d.now()))
    why += "; it ended " + std::to_string(d.ended_at()) +
           " ms after the launch, status " + std::to_string(d.status()) +
           ", standard error: " + d.err();
  return why;
}

// The full run's desktop: a common one for the zip that scales its frame.
std::string full_run_screen(const std::string& tree) {
  return scales(tree) ? "1920x1080x24" : "640x480x24";
}

// Where the frame must land on a desktop of w x h: scaled to fit over SDL3,
// unscaled in the middle on the classic SDL (Wine keeps the desktop's mode).
e2e::Placement placement(const std::string& tree, int w, int h) {
  if (scales(tree)) return fitted(w, h);
  return {(w - 640) / 2, (h - 480) / 2, 640, 480};
}

bool exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// The Linux run's moments, counted from when the window appears, which is
// after the demo clock starts.
// Wine may put a loaded machine's first frames up late, black until then:
// the opening is shot over the second before its noise begins, not only
// once at its start. Over SDL3 the window comes up to 0.7 s after the clock
// starts on a loaded machine (the layers' start and a desktop-sized window),
// so the shots wholly before the gravestone's switch begin a second earlier.
std::vector<Planned> wine_shots() {
  std::vector<Planned> shots = e2e::real_run_shots(600);
  shots[0].count = 10;
  shots[0].gap = 100;
  for (Planned& p : shots)
    if (std::string(p.name) == "stone1") p.at -= 1000, p.count += 10;
  return shots;
}
const std::vector<Planned> kShots = wine_shots();

struct Result {
  fx::TempDir dir;
  std::string setup, tree;
  double seen = 0;  // ms since the launch
  std::map<std::string, std::vector<Shot>> shots;
  // Per moment, why each shot's frame was not in place on the desktop, ""
  // for one that was.
  std::map<std::string, std::vector<std::string>> placed;
  e2e::Placement where{};
  int status = -1;
  double ended_at = 0;
  bool err_left = true;
  std::string out_bytes;
  Text text;
  Output out;
  e2e::Sync sync;
};

class WinFullRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    r = new Result;
    r->tree = unpack(r->dir.path);
    if (!exists(r->tree + "/korpane.exe")) {
      r->setup = "no korpane.exe in " + zip();
      return;
    }
    std::string screen = full_run_screen(r->tree);
    int w = std::stoi(screen), h = std::stoi(screen.substr(screen.find('x') + 1));
    r->where = placement(r->tree, w, h);
    e2e::Xvfb x(screen);
    e2e::WindowManager wm(x);
    if (!x.ok() || !wm.ok()) {
      r->setup = "no X server or window manager";
      return;
    }
    Env env = wine_env(x, r->dir.path, true);
    std::vector<std::pair<double, long>> growth;
    {
      e2e::Demo d({"wine", r->tree + "/korpane.exe"}, r->tree, env);
      e2e::Growth g(d, r->tree + "/stdout.txt");
      if (!wait_window(x, d, kWindowMs, &r->seen)) r->setup = no_window(d);
      for (const Planned& p : kShots) {
        if (!r->setup.empty()) break;
        d.sleep_until(r->seen + p.at);
        if (d.wait_exit(d.now())) break;
        r->shots[p.name] = e2e::shots_of(x, d, p.name, r->dir.path, p.count, p.gap);
      }
      d.wait_exit(r->seen + 60000);
      growth = g.log();
      r->status = d.status();
      r->ended_at = d.ended_at();
    }
    std::cout << "the window came " << r->seen << " ms after the launch, the end "
              << r->ended_at << " ms after it\n";
    end_wine(env);
    r->err_left = exists(r->tree + "/stderr.txt");
    r->out_bytes = fx::read_file(r->tree + "/stdout.txt");
    r->text = read_text(r->tree + "/stdout.txt");
    r->out = e2e::split_output(r->text.lines);
    r->sync = sync_flushes(r->text, r->out, growth, r->seen);
    for (auto& [name, shots] : r->shots)
      for (Shot& s : shots) r->placed[name].push_back(to_frame(s, r->where));
  }
  void SetUp() override { ASSERT_EQ(r->setup, ""); }
  static void TearDownTestSuite() {
    e2e::keep(r->dir.path, r->text.lines);
    delete r;
  }

  // "" when one of the moment's shots passes check(picture, clock window),
  // which *chosen then names.
  static std::string check_moment(const std::string& name, const e2e::MomentCheck& check,
                                  const Shot** chosen = nullptr) {
    return e2e::check_moment(r->shots, r->sync, name, check, chosen);
  }

  static Result* r;
};

Result* WinFullRun::r = nullptr;

TEST_F(WinFullRun, EndsByItselfAfterTheTimeline) {
  EXPECT_EQ(r->status, 0);
  // The clock starts before the window appears; Wine takes a while to end.
  EXPECT_GE(r->ended_at, r->seen + 49000) << "ended too early";
  EXPECT_LE(r->ended_at, r->seen + 53000) << "ended too late";
  EXPECT_FALSE(r->err_left) << "stderr.txt holds: "
                            << fx::read_file(r->tree + "/stderr.txt");
}

TEST_F(WinFullRun, StdoutHoldsFrameReportsAndTheRevealSeconds) {
  ASSERT_EQ(r->out.problem, "");
  for (const e2e::Line& w : r->out.words) ADD_FAILURE() << "unexpected line: " << w.text;
  EXPECT_EQ(r->out_bytes.substr(r->out_bytes.size() - 2), "\r\n")
      << "stdout.txt ends in the middle of a line";
  EXPECT_EQ(e2e::check_reports(r->out), "");
  EXPECT_EQ(e2e::check_pace(r->out), "");
  ASSERT_FALSE(r->out.seconds.empty()) << "no seconds lines: the reveal printed nothing";
  std::string last = r->out.seconds.back().text;
  EXPECT_TRUE(last == "39" || last == "40") << "the last second is " << last;
  ASSERT_TRUE(r->sync.ok) << "the seconds lines do not fit when stdout.txt grew";
  // Narrow enough to put the screenshots either side of the gravestone switch.
  EXPECT_LT(r->sync.hi - r->sync.lo, 200) << "the clock starts " << r->sync.lo << ".."
                                          << r->sync.hi << " ms after the launch";
}

TEST_F(WinFullRun, FrameSitsWholeAndSharpOnTheDesktop) {
  SCOPED_TRACE(placement_text(r->where) + " on " + full_run_screen(r->tree));
  for (const Planned& p : kShots) {
    const std::vector<std::string>& why = r->placed[p.name];
    if (std::find(why.begin(), why.end(), "") != why.end()) continue;
    ADD_FAILURE() << p.name << ": no shot shows the frame in place"
                  << (why.empty() ? "" : "; the first: " + why.front());
  }
}

TEST_F(WinFullRun, OpeningShowsBackdropArrowAndCaptions) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock";
  e2e::Assets a = e2e::load_assets(r->tree);
  EXPECT_EQ(
      check_moment("opening", [&](const e2e::Picture& p,
                                  e2e::Window w) { return e2e::check_opening(p, a, w); }),
      "");
}

TEST_F(WinFullRun, RevealUncoversTheRuneInPlace) {
  e2e::Assets a = e2e::load_assets(r->tree);
  EXPECT_EQ(check_moment("reveal", [&](const e2e::Picture& p,
                                       e2e::Window) { return e2e::check_reveal(p, a); }),
            "");
}

TEST_F(WinFullRun, ClosingSceneShowsGravestoneAndDriftingPortrait) {
  ASSERT_TRUE(r->sync.ok) << "no demo clock";
  for (const std::string& why :
       e2e::check_closing_moments(r->shots, r->sync, e2e::load_assets(r->tree)))
    ADD_FAILURE() << why;
}

// Runs ended by input in the opening, 3 s after the window appears.
enum class Input { escape, close };

struct Case {
  const char* name;
  const char* remove;  // a file taken from the tree, or ""
  bool sound;
  Input input;
  const char* err;                 // how stderr.txt starts; "" when it must be gone
  int desk_w = 640, desk_h = 480;  // the X server's screen
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"escape", "", true, Input::escape, ""},
    // A desktop taller than 4:3: the width decides the scale. Its opening is
    // shot and judged before the Escape.
    {"escape_on_1280x1024", "", true, Input::escape, "", 1280, 1024},
    {"close_request", "", true, Input::close, ""},
    // The pictures load before SDL's start-up code opens stderr.txt; the
    // line waits for it instead of going to the process's own standard error.
    {"missing_picture", "data/arrow.png", true, Input::escape,
     "demo: cannot load data/arrow.png: "},
    {"no_sound_device", "", false, Input::escape,
     "demo: Mix_OpenAudio failed, running without sound: "},
};

struct Outcome {
  std::string setup, err, early;
  std::string frame = "not shot";  // the opening on a larger desktop: "" when right
  bool err_left = false;
  int status = -1;
  double sent = 0, ended_at = 0;
  Output out;
};

Outcome run_case(const Case& c) {
  Outcome o;
  fx::TempDir dir;
  std::string tree = unpack(dir.path);
  if (!exists(tree + "/korpane.exe")) {
    o.setup = "no korpane.exe in " + zip();
    return o;
  }
  if (*c.remove) unlink((tree + "/" + c.remove).c_str());
  bool large = c.desk_w != 640 || c.desk_h != 480;
  e2e::Xvfb x(std::to_string(c.desk_w) + "x" + std::to_string(c.desk_h) + "x24");
  e2e::WindowManager wm(x);
  if (!x.ok() || !wm.ok()) {
    o.setup = "no X server or window manager";
    return o;
  }
  Env env = wine_env(x, dir.path, c.sound);
  Shot shot;
  {
    e2e::Demo d({"wine", tree + "/korpane.exe"}, tree, env);
    double seen = 0;
    unsigned long w = wait_window(x, d, kWindowMs, &seen);
    if (!w) o.setup = no_window(d);
    // Before the opening's noise, as in the full run.
    if (w && large) {
      d.sleep_until(seen + 600);
      shot = e2e::screenshot(x, d, "desktop", dir.path);
    }
    d.sleep_until(seen + 3000);
    if (w && c.input == Input::escape)
      e2e::command({"xdotool", "key", "--delay", "0", "Escape"},
                   {{"DISPLAY", x.display()}});
    if (w && c.input == Input::close && !close_request(x, w))
      o.setup = "no close request";
    o.sent = d.now();
    d.wait_exit(o.sent + 20000);
    o.status = d.status();
    o.ended_at = d.ended_at();
    o.early = d.err();
  }
  end_wine(env);
  o.err_left = exists(tree + "/stderr.txt");
  o.err = fx::read_file(tree + "/stderr.txt");
  o.out = e2e::split_output(read_text(tree + "/stdout.txt").lines);
  if (large && shot.taken) {
    e2e::Placement p = placement(tree, c.desk_w, c.desk_h);
    o.frame = to_frame(shot, p);
    e2e::Window clock{0, static_cast<uint32_t>(std::ceil(shot.to))};
    if (o.frame.empty())
      o.frame =
          e2e::check_opening(e2e::load_picture(shot.png), e2e::load_assets(tree), clock);
    if (!o.frame.empty()) o.frame = placement_text(p) + ": " + o.frame;
  }
  return o;
}

class WinQuit : public testing::TestWithParam<Case> {};

TEST_P(WinQuit, EndsWithStatusZeroAndReportsOnStderrTxt) {
  const Case& c = GetParam();
  Outcome o = run_case(c);
  ASSERT_EQ(o.setup, "");
  EXPECT_EQ(o.status, 0);
  // The demo leaves after the current frame; Wine's own teardown of the
  // window and the process comes on top (1.3 s seen under Wine 10 on a busy
  // machine); the bound leaves room for that, not for the timeline's end.
  EXPECT_LT(o.ended_at - o.sent, 2500)
      << "it took " << o.ended_at - o.sent << " ms to end";
  ASSERT_EQ(o.out.problem, "");
  EXPECT_GE(o.out.reports.size(), 2u) << "it did not run until the input";
  if (!*c.err) {
    EXPECT_FALSE(o.err_left) << "stderr.txt holds: " << o.err;
  } else {
    EXPECT_EQ(o.err.rfind(c.err, 0), 0u) << "stderr.txt holds: " << o.err;
  }
  if (c.desk_w != 640 || c.desk_h != 480) {
    EXPECT_EQ(o.frame, "");
  }
  // Every line of the demo's own lands in stderr.txt, none where no one sees it.
  EXPECT_EQ(o.early.find("demo: "), std::string::npos)
      << "the process's standard error holds: " << o.early;
}

INSTANTIATE_TEST_SUITE_P(Wine, WinQuit, testing::ValuesIn(kCases), fx::ByName());

}  // namespace
}  // namespace win
