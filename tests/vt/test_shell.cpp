// The shell under the simulated clock: whole runs of the demo's main, with
// their output, their passes, input and start-up faults.
#include <gtest/gtest.h>

#include "SDL.h"
#include "checks.h"
#include "trace.h"

namespace {

// At the frame limit every pass lasts exactly 40 ms: pass k flips at clock
// 40 (k - 1). The reveal prints from the pass at 19680 (sweep from 15040,
// gap passed at e = 4640) to the one at 40000; the first report comes at the
// end of pass 26 (clock 1040 > 1000), then every 26 passes.
std::string expected_full_run_output() {
  std::ostringstream out;
  for (int k = 1; k <= 1252; ++k) {
    unsigned clock = 40 * (k - 1);
    if (clock >= 19680 && clock <= 40000) out << clock / 1000 << "\n";
    if (k % 26 == 0) out << (k == 26 ? 25 : 26) << "\n";
  }
  return out.str();
}

TEST(FullRun, OutputScenesAndMusicAtTheFrameLimit) {
  VtRun r = vt_run({});
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(r.run.err, "");
  EXPECT_EQ(r.run.out, expected_full_run_output());

  const std::vector<Pass>& p = r.trace.passes;
  ASSERT_EQ(p.size(), 1252u);
  for (const Pass& pass : p) {
    int want = pass.n <= 1001 ? 1 : pass.n <= 1251 ? 2 : 3;
    ASSERT_EQ(pass.skene, want) << "pass " << pass.n << " at clock " << pass.clock;
    ASSERT_EQ(pass.clock, 40u * (pass.n - 1)) << "pass " << pass.n;
  }
  // Both tracks start (the first at start-up, the second at the reveal) and
  // both are released when scene 1 ends.
  ASSERT_EQ(r.trace.plays.size(), 2u);
  EXPECT_EQ(r.trace.plays[0], std::make_pair(1, 0u));
  EXPECT_EQ(r.trace.plays[1], std::make_pair(1, 19680u));
  EXPECT_EQ(r.trace.frees, 2u);
  for (unsigned d : r.trace.delays) ASSERT_EQ(d, 40u);
}

TEST(FullRun, SlowFramesAreNeverDelayed) {
  VtRun r = vt_run({{"VT_FRAME_COST", "45"}});
  EXPECT_EQ(r.run.status, 0);
  EXPECT_TRUE(r.trace.delays.empty()) << r.trace.delays.size() << " sleeps";
  // Passes end at 45 k: reports at k = 23 (1035 ms) and k = 46 (2070 ms).
  std::vector<std::string> out = fx::split_lines(r.run.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0], "22");
  EXPECT_EQ(out[1], "23");
}

TEST(FrameReport, NeedsMoreThanOneSecond) {
  // Passes of 50 ms end at 1000 after 20 passes: no report then, one at 1050.
  VtRun at_1000 = vt_run({{"VT_FRAME_COST", "50"}, {"VT_ESC_FROM", "22"}});
  EXPECT_EQ(at_1000.run.out, "20\n");
  // Passes of 77 ms: the 13th ends at 1001 and reports the 12 before it.
  VtRun at_1001 = vt_run({{"VT_FRAME_COST", "77"}, {"VT_ESC_FROM", "13"}});
  EXPECT_EQ(at_1001.run.out, "12\n");
}

TEST(FrameReport, SlowStartUpReportsZeroAndIsNotDelayed) {
  // Two track loads of 600 ms each, after the report timer started.
  VtRun r = vt_run({{"VT_LOAD_COST", "600"}, {"VT_ESC_FROM", "3"}});
  EXPECT_EQ(r.run.out, "0\n");
  ASSERT_EQ(r.trace.passes.size(), 3u);
  EXPECT_EQ(r.trace.passes[1].delays, 0u) << "the first pass slept";
  EXPECT_EQ(r.trace.passes[2].delays, 1u) << "the second pass did not sleep";
}

struct InputCase {
  const char* name;
  std::map<std::string, std::string> env;
  size_t passes;
};

void PrintTo(const InputCase& c, std::ostream* os) {
  *os << c.name;
}

class Input : public testing::TestWithParam<InputCase> {};

TEST_P(Input, EndsTheDemoAfterTheRightPass) {
  VtRun r = vt_run(GetParam().env);
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(r.trace.passes.size(), GetParam().passes);
  EXPECT_EQ(r.trace.frees, 0u) << "scene 1 did not end, so nothing is released";
  // The last pass is still paced like any other.
  EXPECT_EQ(r.trace.delays.size(), GetParam().passes);
}

INSTANTIATE_TEST_SUITE_P(
    Shell, Input,
    testing::Values(
        InputCase{"EscapeHeldAtStart", {{"VT_ESC_FROM", "1"}}, 1},
        InputCase{"EscapeHeldLater", {{"VT_ESC_FROM", "7"}}, 7},
        InputCase{"QuitBehindThreeEvents", {{"VT_EVENTS", "5:key,key,key,quit"}}, 8},
        InputCase{"EscapeTappedWithinAFrame", {{"VT_EVENTS", "3:escdown,escup"}}, 3},
        InputCase{
            "EscapeTapBehindAnotherKey", {{"VT_EVENTS", "4:key,escdown,escup"}}, 5}),
    fx::ByName());

TEST(StartUp, NoDisplayIsAFailureWithItsReason) {
  VtRun r = vt_run({{"SDL_VIDEODRIVER", "no_such_driver"}});
  EXPECT_EQ(r.run.status, 1);
  EXPECT_NE(r.run.err.find("SDL_SetVideoMode"), std::string::npos) << r.run.err;
  EXPECT_EQ(r.run.out, "");
  EXPECT_TRUE(r.trace.passes.empty());
}

struct ModeFailureCase {
  const char* name;
  const char* library_says;
  const char* line;  // the whole of standard error
};

void PrintTo(const ModeFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ModeFailure : public testing::TestWithParam<ModeFailureCase> {};

TEST_P(ModeFailure, NamesTheCallAndAReason) {
  VtRun r = vt_run({{"VT_MODE_ERROR", GetParam().library_says}});
  EXPECT_EQ(r.run.status, 1);
  EXPECT_EQ(r.run.err, GetParam().line);
  EXPECT_EQ(r.run.out, "");
  EXPECT_TRUE(r.trace.passes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, ModeFailure,
    testing::Values(
        ModeFailureCase{"LibraryText", "no 640x480 here",
                        "demo: SDL_SetVideoMode 640x480x32 failed: no 640x480 here\n"},
        ModeFailureCase{"NoLibraryText", "",
                        "demo: SDL_SetVideoMode 640x480x32 failed: the library gave no "
                        "reason\n"}),
    fx::ByName());

// The presentation settings the demo leaves for the library, by the driver it
// will get: with an X server there and no driver named, X11 named; on X11 the
// software renderer, no framebuffer texture and no window wait; on Wayland
// the library's own renderer, its wait for the compositor's size and no
// window frame drawn by libdecor; no mode switch under Wayland's X server.
struct SettingsCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* driver;       // SDL_VIDEODRIVER at the mode call
  const char* renderer;     // SDL_RENDER_DRIVER
  const char* framebuffer;  // SDL_FRAMEBUFFER_ACCELERATION
  const char* window_wait;  // SDL_VIDEO_SYNC_WINDOW_OPERATIONS
  const char* mode_switch;  // SDL_VIDEO_X11_VIDMODE
  const char* libdecor;     // SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR
};

void PrintTo(const SettingsCase& c, std::ostream* os) {
  *os << c.name;
}

class Settings : public testing::TestWithParam<SettingsCase> {};

TEST_P(Settings, SuitTheVideoDriver) {
  std::map<std::string, std::string> env = GetParam().env;
  env["VT_MODE_ERROR"] = "stopped here";  // the settings are what is looked at
  VtRun r = vt_run(env);
  std::map<std::string, std::string>& got = r.trace.settings;
  EXPECT_EQ(got["SDL_VIDEODRIVER"], GetParam().driver);
  EXPECT_EQ(got["SDL_RENDER_DRIVER"], GetParam().renderer);
  EXPECT_EQ(got["SDL_FRAMEBUFFER_ACCELERATION"], GetParam().framebuffer);
  EXPECT_EQ(got["SDL_VIDEO_SYNC_WINDOW_OPERATIONS"], GetParam().window_wait);
  EXPECT_EQ(got["SDL_VIDEO_X11_VIDMODE"], GetParam().mode_switch);
  EXPECT_EQ(got["SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR"], GetParam().libdecor);
  EXPECT_EQ(got["SDL12COMPAT_SCALE_METHOD"], "nearest");
}

// An empty value stands for a variable that is not there.
const char* const kUnset = "(unset)";
const SettingsCase kSettingsCases[] = {
    {"X11Desktop",
     {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", ""}},
     "x11",
     "software",
     "0",
     "0",
     kUnset,
     kUnset},
    {"WaylandSessionDefaultDriver",
     {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     "x11",
     "software",
     "0",
     "0",
     "0",
     kUnset},
    {"WaylandSessionWithoutXWayland",
     {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", "wayland-0"}},
     kUnset,
     kUnset,
     kUnset,
     kUnset,
     "0",
     "0"},
    {"NoDisplayAtAll",
     {{"SDL_VIDEODRIVER", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
     kUnset,
     "software",
     kUnset,
     kUnset,
     kUnset,
     kUnset},
    {"WaylandSessionX11Named",
     {{"SDL_VIDEODRIVER", "x11"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     "x11",
     "software",
     "0",
     "0",
     "0",
     kUnset},
    {"WaylandNamed",
     {{"SDL_VIDEODRIVER", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}},
     "wayland",
     kUnset,
     kUnset,
     kUnset,
     "0",
     "0"},
    {"X11FirstInAList",
     {{"SDL_VIDEODRIVER", "x11,wayland"}, {"WAYLAND_DISPLAY", ""}},
     "x11,wayland",
     "software",
     "0",
     "0",
     kUnset,
     kUnset},
    {"WaylandFirstInAList",
     {{"SDL_VIDEODRIVER", "wayland,x11"}, {"WAYLAND_DISPLAY", ""}},
     "wayland,x11",
     kUnset,
     kUnset,
     kUnset,
     kUnset,
     "0"},
    {"NotX11ButAPrefix",
     {{"SDL_VIDEODRIVER", "x11ish"}, {"WAYLAND_DISPLAY", ""}},
     "x11ish",
     "software",
     kUnset,
     kUnset,
     kUnset,
     kUnset},
    {"NotWaylandButAPrefix",
     {{"SDL_VIDEODRIVER", "waylandish"}, {"WAYLAND_DISPLAY", ""}},
     "waylandish",
     "software",
     kUnset,
     kUnset,
     kUnset,
     kUnset},
    {"UsersOwnChoicesStand",
     {{"SDL_VIDEODRIVER", "x11"},
      {"WAYLAND_DISPLAY", "wayland-0"},
      {"SDL_RENDER_DRIVER", "opengl"},
      {"SDL_FRAMEBUFFER_ACCELERATION", "1"},
      {"SDL_VIDEO_SYNC_WINDOW_OPERATIONS", "1"},
      {"SDL_VIDEO_X11_VIDMODE", "1"}},
     "x11",
     "opengl",
     "1",
     "1",
     "1",
     kUnset},
    {"UsersChoicesStandOnWayland",
     {{"SDL_VIDEODRIVER", "wayland"},
      {"SDL_RENDER_DRIVER", "software"},
      {"SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "1"}},
     "wayland",
     "software",
     kUnset,
     kUnset,
     kUnset,
     "1"},
};

INSTANTIATE_TEST_SUITE_P(StartUp, Settings, testing::ValuesIn(kSettingsCases),
                         fx::ByName());

// The sound server's buffer, set before the sound opens, unless the viewer
// chose one.
TEST(StartUp, SoundServerBufferHasAMarginUnlessChosen) {
  const std::pair<const char*, const char*> cases[] = {{"", "60"}, {"120", "120"}};
  for (const auto& [chosen, expected] : cases) {
    VtRun r = vt_run({{"PULSE_LATENCY_MSEC", chosen}, {"VT_MODE_ERROR", "stopped here"}});
    EXPECT_EQ(r.trace.settings["PULSE_LATENCY_MSEC"], expected)
        << "chosen: " << chosen << "; " << r.run.err;
  }
}

TEST(StartUp, NoAudioDeviceRunsTheWholeTimelineSilently) {
  VtRun r = vt_run({{"VT_REAL_MIXER", "1"}, {"SDL_AUDIODRIVER", "no_such_driver"}});
  EXPECT_EQ(r.run.status, 0);
  EXPECT_EQ(r.trace.passes.size(), 1252u);
  std::vector<std::string> out = fx::split_lines(r.run.out);
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[0].rfind("Mix_LoadWAV: ", 0), 0u) << out[0];
  EXPECT_EQ(out[1].rfind("Mix_PlayChannel: ", 0), 0u) << out[1];
  EXPECT_NE(r.run.err.find("Mix_OpenAudio"), std::string::npos) << r.run.err;
}

std::string frame_at(const std::string& time, const std::string& ms) {
  fx::TempDir dumps;
  VtRun r = vt_run({{"VT_TIME", time},
                    {"VT_DUMP", ms},
                    {"VT_DUMP_DIR", dumps.path},
                    {"VT_ESC_FROM", "300"}});
  return fx::read_file(dumps / ("frame_" + ms + ".bmp"));
}

TEST(StartUp, TheNoiseFollowsTheCalendarSecond) {
  std::string a = frame_at("1000", "10000"), b = frame_at("1000", "10000");
  std::string c = frame_at("1001", "10000");
  ASSERT_GT(a.size(), 640u * 480u);
  EXPECT_TRUE(a == b) << "two runs in the same second drew different noise";
  EXPECT_FALSE(a == c) << "runs in different seconds drew the same noise";
}

TEST(SceneChange, TheClosingSceneDrawsInThePassThatLeavesTheFirst) {
  fx::TempDir dumps;
  VtRun r = vt_run({{"VT_DUMP", "40000,40040"}, {"VT_DUMP_DIR", dumps.path}});
  SDL_Surface* before = SDL_LoadBMP((dumps / "frame_40000.bmp").c_str());
  SDL_Surface* after = SDL_LoadBMP((dumps / "frame_40040.bmp").c_str());
  ASSERT_TRUE(before && after);
  // The closing scene puts its first gravestone at (0, 200); scene 1 never does.
  EXPECT_EQ(fx::str(fx::get(after, 10, 210)), fx::str(fx::kStone1));
  EXPECT_NE(fx::str(fx::get(before, 10, 210)), fx::str(fx::kStone1));
  SDL_FreeSurface(before);
  SDL_FreeSurface(after);
}

}  // namespace
