// The browser build in headless Chromium, read from what drive.js wrote to
// WEB_OUT: its loading, its console against the native program's output
// checks, its canvas at the real-run test's moments against the frames
// built from the images of WEB_RUN_DIR, the mixer's tracks, the sound it
// made against the decoded tracks, the end of the timeline and Escape.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "capture.h"
#include "frames.h"
#include "heard.h"
#include "output.h"
#include "support.h"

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

// The overlay's texts while the files came at about 1.5 Mbit/s and after.
TEST_F(Web, LoadingShowsTheBytesGrowingThenOffersTheClick) {
  std::vector<Line> seen = rows("loading.txt");
  ASSERT_GE(seen.size(), 3u) << "no loading recorded";
  long last = -1, whole = 0;
  int steps = 0;
  size_t offer = 0;
  for (size_t i = 0; i < seen.size() && !offer; ++i) {
    long got = 0, of = 0;
    if (std::sscanf(seen[i].text.c_str(), "loading %ld of %ld bytes", &got, &of) == 2) {
      EXPECT_GE(got, last) << "the bytes went back at " << seen[i].at << " ms";
      steps += got > last;
      last = got;
      whole = of;
    } else if (seen[i].text == "click to start") {
      offer = i;
    }
  }
  // Two seconds at 1.5 Mbit/s bring about 370 kB in pieces of a few kB.
  EXPECT_GE(steps, 10) << "the bytes loaded were not shown growing";
  EXPECT_GT(whole, 1000000) << "the whole of the three files";
  EXPECT_EQ(last, whole) << "the click was offered before everything had come";
  ASSERT_NE(offer, 0u) << "no \"click to start\"";
}

// Everything was fetched, compiled and decoded before the click was offered,
// so the click starts the program without a wait. The wall time from the
// click to the first frame, which a loaded machine stretches, is shown; the
// bound holds in virtual time, which moves on only over the page's own
// waits (a timer, the network).
TEST_F(Web, FirstFrameComesAtOnceAfterTheClick) {
  std::vector<Line> seen = rows("loading.txt");
  ASSERT_GE(seen.size(), 2u) << "no loading recorded";
  const Line &click = seen[seen.size() - 2], &drawn = seen.back();
  ASSERT_EQ(click.text, "click");
  ASSERT_EQ(drawn.text, "drawn");
  ASSERT_GE(drawn.at, 0) << "nothing drawn within 5 s of the click";
  std::cout << "first frame " << drawn.at - click.at
            << " ms of wall time after the click\n";
  // Firefox has no virtual time: there the order of the page's work alone
  // (the next test) shows that nothing was left to wait for.
  if (env("WEB_BROWSER") == "firefox") GTEST_SKIP() << "no virtual time in Firefox";
  std::vector<Line> first = rows("first-frame.txt");
  ASSERT_EQ(first.size(), 1u) << "no first frame in the virtual-time run";
  ASSERT_EQ(first[0].text, "virtual");
  ASSERT_GE(first[0].at, 0) << "nothing drawn after the click in virtual time";
  EXPECT_LE(first[0].at, 100) << "ms of virtual time from the click to the first frame";
}

// A piece of the page's work from work.txt: its kind and what it worked on.
struct Work {
  std::string what;
  bool ended = false;
};

// work.txt: "start ID KIND WHAT", "end ID" and "click", in the order they
// came in the page. Every fetch, compile, instantiation and decode must
// have started and ended before the click, and each kind been seen.
TEST_F(Web, NothingIsFetchedCompiledOrDecodedAfterTheClick) {
  std::map<std::string, Work> work;
  std::map<std::string, int> kinds;
  bool clicked = false;
  for (const Line& l : rows("work.txt")) {
    std::istringstream in(l.text);
    std::string word, id, kind, what;
    in >> word >> id >> kind;
    std::getline(in >> std::ws, what);
    if (word == "click") {
      clicked = true;
    } else if (word == "start") {
      if (clicked) ADD_FAILURE() << kind << " " << what << " started after the click";
      work[id] = {kind + " " + what};
      ++kinds[kind];
    } else if (word == "end" && work.count(id)) {
      if (clicked && !work[id].ended)
        ADD_FAILURE() << work[id].what << " ended after the click";
      work[id].ended = true;
    } else {
      ADD_FAILURE() << "not a line of work: " << l.text;
    }
  }
  ASSERT_TRUE(clicked) << "no click among the page's work";
  for (const auto& [id, w] : work)
    if (!w.ended) ADD_FAILURE() << w.what << " never ended";
  // The three files, the program and the two tracks.
  EXPECT_GE(kinds["fetch"], 3);
  EXPECT_GE(kinds["compile"], 1);
  EXPECT_GE(kinds["instantiate"], 1);
  EXPECT_GE(kinds["decode"], 2);
}

TEST_F(Web, SaysWhichFileCouldNotBeLoaded) {
  std::vector<Line> failed = rows("failed.txt");
  ASSERT_EQ(failed.size(), 1u) << "no run with demo.data refused";
  EXPECT_EQ(failed[0].text, "could not load demo.data");
}

// The sound of the real-time run, recorded on its way to the speakers, with
// the two tracks placed in it by cross-correlation.
struct Heard {
  std::string problem;
  web::Capture cap;
  Pcm t1, t2;
  std::vector<web::SourceCall> starts, stops;
  pw::Match m1, m2;
  long lag1_late = 0;  // track 1's lag where track 2 joins
};

const double kFound = 0.9;  // the correlation that places a track
// The context's frame a start or stop was called at is read on the page's
// thread, which trails the audio thread by up to one of the output's
// buffers (about 10 ms), and the call takes effect at the next block of 128
// frames; 30 ms leaves room for a larger buffer.
const double kCallMs = 30;
// A pass of the program that a loaded machine has held up, as the
// virtual-time run's mixer check allows.
const double kPassMs = 300;
const double kFrameMs = 40;           // one of the demo's frames at 25 a second
const long kWindow = pw::frames(50);  // the continuity check's window
const long kSlack = pw::frames(1);    // a jump over this is heard

const Heard& heard() {
  static Heard h = [] {
    Heard h;
    h.cap = web::read_capture(env("WEB_OUT"));
    if (!h.cap.problem.empty()) {
      h.problem = h.cap.problem;
      return h;
    }
    for (const web::SourceCall& c : h.cap.calls)
      (c.start ? h.starts : h.stops).push_back(c);
    if (h.starts.size() != 2) {
      h.problem =
          "expected two buffer sources started, not " + std::to_string(h.starts.size());
      return h;
    }
    static fx::TempDir dir;
    h.t1 = decode_ogg(env("WEB_RUN_DIR") + "/data/pilvikuja.ogg", dir / "t1.raw");
    h.t2 = decode_ogg(env("WEB_RUN_DIR") + "/data/viking_rastuvo.ogg", dir / "t2.raw");
    h.m1 = pw::find_track(h.cap.pcm, h.t1, h.starts[0].frame, pw::frames(500));
    long guess = h.starts[1].frame;
    h.lag1_late = pw::follow(h.cap.pcm, h.t1, h.m1.lag, h.m1.lag, guess - pw::frames(500),
                             kWindow, kSlack)
                      .lag;
    h.m2 = pw::find_track(pw::without(h.cap.pcm, h.t1, h.lag1_late), h.t2, guess,
                          pw::frames(500));
    return h;
  }();
  return h;
}

// Every jump and lost window of a track followed through [from, to).
void expect_unbroken(const std::string& name, const Pcm& rec, const Pcm& track, long lag,
                     long from, long to) {
  pw::Followed f = pw::follow(rec, track, lag, from, to, kWindow, kSlack);
  for (const pw::Jump& j : f.jumps)
    ADD_FAILURE() << name << " jumps by " << pw::ms(j.by) << " ms at " << pw::ms(j.at)
                  << " ms of the recording";
  for (long w : f.lost)
    ADD_FAILURE() << name << " not heard in the 50 ms from " << pw::ms(w)
                  << " ms of the recording";
}

// When, on the demo clock, the recording's `frame` came out: reckoned from
// the first reading of the running context at or after demo clock `after`,
// close enough for the two clocks to agree (Firefox's stand-in output runs
// a few per cent off the wall's).
std::optional<double> heard_at(const web::Capture& c, long frame, double after) {
  for (const web::Tick& t : c.ticks)
    if (t.running && t.clock >= after) return t.clock + pw::ms(frame - t.frame);
  return std::nullopt;
}

// This run's output opens a second late (drive.js holds the page's resume(),
// as a machine without a sound server or a slow headset does): the first
// frame must still come with track 1's first sound, and the closing scene
// with the silence, on the demo clock.
TEST_F(Web, SoundKeepsWithThePictureWhenTheOutputStartsLate) {
  const Heard& h = heard();
  ASSERT_EQ(h.problem, "");
  ASSERT_GE(h.m1.score, kFound) << "track 1 not found";
  const web::Tick* drawn = nullptr;
  for (const web::Tick& t : h.cap.ticks)
    if (t.drawn && !drawn) drawn = &t;
  ASSERT_TRUE(drawn) << "the first drawing was not recorded";
  std::optional<double> start = heard_at(h.cap, h.m1.lag, drawn->clock);
  ASSERT_TRUE(start) << "the audio context never ran after the first frame";
  std::cout << "first frame at " << drawn->clock << " ms of the demo clock (context "
            << (drawn->running ? "running" : "not running") << "), track 1 heard from "
            << *start << " ms\n";
  EXPECT_NEAR(*start, drawn->clock, kFrameMs)
      << "track 1 not heard with the first frame (demo clock, ms)";
  ASSERT_FALSE(h.stops.empty()) << "the music was never stopped";
  std::optional<double> silent =
      heard_at(h.cap, pw::final_silence(h.cap.pcm), h.stops[0].clock);
  ASSERT_TRUE(silent) << "the audio context did not run after the stop";
  EXPECT_NEAR(*silent, h.stops[0].clock, kCallMs)
      << "the silence not heard at the stop (demo clock, ms)";
}

TEST_F(Web, FirstTrackPlaysFromItsStartUntilTheSecondJoins) {
  const Heard& h = heard();
  ASSERT_EQ(h.problem, "");
  // Asked for in the program's start-up, before its first frame.
  EXPECT_LE(h.starts[0].clock, kPassMs) << "the first track was asked for late";
  ASSERT_GE(h.m1.score, kFound) << "track 1 not found";
  EXPECT_NEAR(pw::ms(h.m1.lag), pw::ms(h.starts[0].frame), kCallMs)
      << "track 1 heard away from its start";
  std::cout << "track 1: correlation " << h.m1.score << ", heard "
            << pw::ms(h.m1.lag - h.starts[0].frame) << " ms after its start\n";
  expect_unbroken("track 1", h.cap.pcm, h.t1, h.m1.lag, h.m1.lag, h.m2.lag);
}

TEST_F(Web, SecondTrackJoinsWhenTheDemoAskedForIt) {
  const Heard& h = heard();
  ASSERT_EQ(h.problem, "");
  ASSERT_GE(h.m1.score, kFound);
  ASSERT_GE(h.m2.score, kFound) << "track 2 not found within 0.5 s of its start";
  // As far after the first as the demo's clock had gone between the two.
  double heard_apart = pw::ms(h.m2.lag - h.m1.lag);
  std::cout << "track 2: correlation " << h.m2.score << ", heard "
            << pw::ms(h.m2.lag - h.starts[1].frame) << " ms after its start, "
            << heard_apart << " ms after track 1; the demo clock "
            << h.starts[1].clock - h.starts[0].clock << " ms\n";
  // Firefox's stand-in output keeps a clock of its own, a few per cent off
  // the wall's, so only Chromium's sound can keep the demo clock's spacing.
  const char* browser = std::getenv("WEB_BROWSER");
  if (!browser || std::string(browser) != "firefox") {
    EXPECT_NEAR(heard_apart, h.starts[1].clock - h.starts[0].clock, kCallMs + 40)
        << "the demo clock and the sound apart";
  }
  EXPECT_NEAR(pw::ms(h.m2.lag), pw::ms(h.starts[1].frame), kCallMs)
      << "track 2 heard away from its start";
  expect_unbroken("track 2", pw::without(h.cap.pcm, h.t1, h.lag1_late), h.t2, h.m2.lag,
                  h.m2.lag, pw::final_silence(h.cap.pcm) - kWindow);
}

TEST_F(Web, SilentAfterTheFirstScene) {
  const Heard& h = heard();
  ASSERT_EQ(h.problem, "");
  ASSERT_FALSE(h.stops.empty()) << "the music was never stopped";
  // In the first pass after 40000 (which the virtual-time run times).
  for (const web::SourceCall& s : h.stops) {
    EXPECT_GT(s.clock, 40000);
    EXPECT_LE(s.clock, 40000 + kPassMs);
  }
  long silent = pw::final_silence(h.cap.pcm);
  EXPECT_NEAR(pw::ms(silent), pw::ms(h.stops[0].frame), kCallMs)
      << "the sound stops away from the stop";
  EXPECT_GE(pw::ms(h.cap.pcm.frames() - silent), 1000)
      << "too little recorded after the stop";
}

}  // namespace
}  // namespace e2e
