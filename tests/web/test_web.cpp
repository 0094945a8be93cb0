// The browser build in headless Chromium, read from what drive.js wrote to
// WEB_OUT: its console against the native program's output checks, its
// canvas at the real-run test's moments against the frames built from the
// images of WEB_RUN_DIR, the mixer's tracks, the end of the timeline and
// Escape.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "frames.h"
#include "output.h"

namespace e2e {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Rows of "number<TAB>text" from a file of drive.js.
std::vector<Line> rows(const std::string& file) {
  std::vector<Line> out;
  std::ifstream in(env("WEB_OUT") + "/" + file);
  for (std::string l; std::getline(in, l);) {
    size_t tab = l.find('\t');
    if (tab != std::string::npos)
      out.push_back({std::stod(l.substr(0, tab)), l.substr(tab + 1)});
  }
  return out;
}

// The clock readings behind a shot: it was read in the task that copied the
// canvas, and the frame there was drawn during the pass before, which began
// 40 ms earlier in virtual time (100 ms leaves room for a slow one).
std::optional<Window> shot_window(const std::string& name) {
  for (const Line& r : rows("shots.txt"))
    if (r.text == name && r.at >= 0) {
      uint32_t c = static_cast<uint32_t>(r.at);
      return Window{c > 100 ? c - 100 : 0, c};
    }
  return std::nullopt;
}

Picture shot(const std::string& name) {
  return load_picture(env("WEB_OUT") + "/" + name + ".ppm");
}

class Web : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(env("WEB_OUT"), "") << "WEB_OUT names no folder of drive.js";
    ASSERT_NE(env("WEB_RUN_DIR"), "") << "WEB_RUN_DIR names no run-time tree";
  }
};

TEST_F(Web, ReachesTheEndOfTheTimeline) {
  std::vector<Line> end = rows("end.txt");
  ASSERT_EQ(end.size(), 1u) << "the page did not end within 20 s of the last shot";
  EXPECT_EQ(end[0].text, "0") << "exit status";
  // Since the click: the clock starts once the program and its files are in.
  EXPECT_GE(end[0].at, 50000) << "ended too early";
  EXPECT_LE(end[0].at, 56000) << "ended too late";
}

TEST_F(Web, PrintsFrameReportsAndTheRevealSeconds) {
  Output out = split_output(rows("console.txt"));
  ASSERT_EQ(out.problem, "");
  // Emscripten's SDL_Quit says on standard output that it does nothing.
  for (const Line& w : out.words)
    if (w.text != "SDL_Quit called (and ignored)")
      ADD_FAILURE() << "unexpected line at " << w.at << " ms: " << w.text;
  EXPECT_EQ(check_reports(out), "");
  EXPECT_EQ(check_pace(out), "");
  EXPECT_EQ(check_seconds(out.seconds, 5000), "");
}

TEST_F(Web, ConsoleHasNoErrors) {
  // Emscripten's SDL warns once that a blit copies canvas pixels to memory.
  for (const Line& e : rows("errors.txt"))
    if (e.text != "WARNING: copying canvas data to memory for compatibility")
      ADD_FAILURE() << "at " << e.at << " ms: " << e.text;
}

TEST_F(Web, OpeningShowsBackdropArrowAndCaptions) {
  std::optional<Window> w = shot_window("opening");
  ASSERT_TRUE(w) << "no shot of the opening";
  EXPECT_EQ(check_opening(shot("opening"), load_assets(env("WEB_RUN_DIR")), *w), "");
}

TEST_F(Web, RevealUncoversTheRuneInPlace) {
  ASSERT_TRUE(shot_window("reveal")) << "no shot of the reveal";
  EXPECT_EQ(check_reveal(shot("reveal"), load_assets(env("WEB_RUN_DIR"))), "");
}

TEST_F(Web, ClosingSceneShowsGravestoneAndDriftingPortrait) {
  Assets a = load_assets(env("WEB_RUN_DIR"));
  for (const char* name : {"closing", "stone1", "stone2"}) {
    std::optional<Window> w = shot_window(name);
    ASSERT_TRUE(w) << "no shot " << name;
    EXPECT_EQ(check_closing(shot(name), a, *w), "") << "shot " << name;
  }
  // The two around the switch must lie on either side of it to prove it.
  EXPECT_LT(shot_window("stone1")->hi, 46000u);
  EXPECT_GE(shot_window("stone2")->lo, 46000u);
}

// A sample of the mixer's state: the chunks playing, by number.
struct Sound {
  uint32_t clock;
  std::string context;
  std::set<int> playing;
};

std::vector<Sound> sound() {
  std::vector<Sound> out;
  for (const Line& r : rows("sound.txt")) {
    Sound s{static_cast<uint32_t>(r.at), r.text.substr(0, r.text.find('\t')), {}};
    std::istringstream ids(r.text.substr(r.text.find('\t') + 1));
    for (int id; ids >> id;) s.playing.insert(id);
    out.push_back(s);
  }
  return out;
}

// Chunk 1 is the first track, 2 the second, in the order they are loaded.
TEST_F(Web, SoundFollowsTheTimeline) {
  std::vector<Sound> samples = sound();
  ASSERT_GT(samples.size(), 150u) << "too few samples of the mixer";
  Output out = split_output(rows("console.txt"));
  ASSERT_FALSE(out.seconds.empty()) << "no reveal seconds to time the second track by";
  // The second track starts on the frame of the first seconds line.
  uint32_t reveal = static_cast<uint32_t>(std::stoul(out.seconds.front().text)) * 1000;
  std::optional<uint32_t> second;
  for (const Sound& s : samples) {
    if (s.clock < 40000) {
      EXPECT_EQ(s.context, "running") << "the audio context at " << s.clock << " ms";
    }
    if (s.clock >= 300 && s.clock <= 19000) {
      EXPECT_TRUE(s.playing.count(1)) << "no first track at " << s.clock << " ms";
    }
    if (s.playing.count(2) && !second) second = s.clock;
    // Both are released when the opening scene ends.
    if (s.clock >= 40300) {
      EXPECT_TRUE(s.playing.empty()) << "a track still plays at " << s.clock << " ms";
    }
  }
  ASSERT_TRUE(second) << "the second track never played";
  EXPECT_GE(*second, reveal) << "the second track started before the reveal";
  EXPECT_LE(*second, reveal + 1400) << "the second track started late";
}

TEST_F(Web, FrameFillsTheWindowCentredAndSharp) {
  std::vector<Line> l = rows("layout.txt");
  ASSERT_EQ(l.size(), 2u) << "no layout of the page";
  // In 1280 x 720: 960 x 720, 160 pixels of black either side.
  EXPECT_EQ(l[0].text, "160 0 960 720 pixelated click to start") << "before the click";
  EXPECT_EQ(l[1].text, "160 0 960 720 pixelated -") << "after the click";
}

TEST_F(Web, EscapeEndsTheDemo) {
  std::vector<Line> esc = rows("escape.txt");
  ASSERT_EQ(esc.size(), 1u) << "no run with Escape";
  EXPECT_EQ(esc[0].text, "0") << "exit status, or still running 5 s after Escape";
  EXPECT_LE(esc[0].at, 500) << "ms from Escape to the end";
}

}  // namespace
}  // namespace e2e
