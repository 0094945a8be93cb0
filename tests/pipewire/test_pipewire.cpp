// One whole run of the demo playing through a PipeWire server of the test's
// own, its null sink recorded: both tracks are found in the recording, the
// first plays on without a break until the second joins it, the second
// joins when the program asked for it, and all is silent after the first
// scene. The audio driver is the case's parameter ("default": none named,
// the library's own choice, as a viewer gets it); the library is whatever
// the test runs on (tests/support/realrun/on-stack.sh). A run whose every fault came
// just after the machine stopped one of the test's CPUs, or was a gap just
// after the mixer's passes fell behind, away from the program's calls, says
// nothing of the program and is made again, up to three runs in all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "harness.h"
#include "heard.h"
#include "output.h"
#include "server.h"
#include "sound.h"
#include "stops.h"

namespace pw {
namespace {

const long kSlack = frames(1);    // a jump over this is heard
const long kWindow = frames(50);  // the continuity check's window
const double kFrameMs = 40;       // one frame of the demo
const double kFound = 0.9;        // the correlation that places a track
const int kAttempts = 3;
const double kStopMs = 30;  // a CPU not run that long starves the sink
// A fault is the machine's when heard within a second after a stop, or up to
// 200 ms before it and as much again as the machine stopped in all, since a
// frame's time is reckoned from track 1's request and each stop can move it.
const double kStopBefore = 1000, kStopAfter = 200;
// The mixer's passes that far behind their pace can empty the sink (SDL3's
// pulse back end buffers a single pass): the sound's threads were not run in
// time (clean runs mostly keep within 6 ms; the gaps seen came after 11 to
// 43 ms). A gap heard then, as long as that lateness and a pass more at
// most, is the machine's, unless the program called the mixer in the second
// before it (or just after it, as what is heard is timed from track 1's
// request).
const double kBehindMs = 8, kCallBefore = 1000, kCallAfter = 100;
// From the mixer's pass to the sink: a stop this long after the moment a
// sound should have been heard can still have held it up.
const double kHeardMs = 50;

struct Recorded {
  fx::TempDir dir;
  std::string missing;  // a tool that is not installed
  std::string setup;    // why the run could not be made
  int status = -1;
  std::string err;
  std::vector<e2e::Line> lines;
  std::vector<Call> calls;
  std::vector<Pass> passes;  // the mixer's
  std::string driver;        // the one the library took
  Pcm rec, t1, t2;
  Match m1, m2;
  Followed f1, f2;  // track 1 until track 2 joins; track 2 until the release
  std::vector<Stop> stops;
  int attempt = 1;
};

std::string text(const char* fmt, double a, double b = 0, double c = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, a, b, c);
  return buf;
}

// The first of the tools the run needs that is not on the PATH, or "".
std::string missing_tool() {
  for (const char* t : {"dbus-run-session", "pipewire", "wireplumber", "pipewire-pulse",
                        "pactl", "parec", "oggdec"})
    if (e2e::command({"sh", "-c", std::string("command -v ") + t + " > /dev/null"}) != 0)
      return t;
  return "";
}

void play(Recorded& r, const std::string& driver) {
  r.missing = missing_tool();
  if (!r.missing.empty()) return;
  SoundServer server;
  if (!server.problem().empty()) {
    r.setup = server.problem();
    return;
  }
  std::string capture = r.dir / "rec.raw";
  if (!server.record(capture)) {
    r.setup = "parec did not start";
    return;
  }
  Launch l = demo_launch(server, r.dir, driver);
  StopWatch watch(kStopMs);
  {
    e2e::Demo d(l.argv, l.cwd, l.env);
    d.wait_exit(70000);
    r.status = d.status();
    r.err = d.err();
    r.lines = d.lines();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last of the sink
  r.stops = watch.stops();
  r.calls = read_calls(l.log);
  r.passes = read_passes(l.log);
  r.driver = read_driver(l.log);
  r.rec = e2e::read_pcm(capture);
  r.t1 = e2e::decode_ogg(l.tree + "/data/pilvikuja.ogg", r.dir / "t1.raw");
  r.t2 = e2e::decode_ogg(l.tree + "/data/viking_rastuvo.ogg", r.dir / "t2.raw");
  if (r.rec.frames() == 0) r.setup = "nothing recorded:\n" + server.logs();
}

std::vector<Call> of_kind(const Recorded& r, bool play) {
  std::vector<Call> out;
  for (const Call& c : r.calls)
    if (!c.flip && c.play == play) out.push_back(c);
  return out;
}

// The pass in which the program made a call at `clock`: the clocks of the
// frames put up before and after it, apart; 0 when either is missing.
double pass_around(const Recorded& r, unsigned clock) {
  double before = -1, after = -1;
  for (const Call& c : r.calls) {
    if (!c.flip) continue;
    if (c.clock <= clock) before = c.clock;
    if (c.clock > clock && after < 0) after = c.clock;
  }
  return before >= 0 && after >= 0 ? after - before : 0;
}

// The demo clock and the monotonic ms at recording frame n, taking track 1's
// first frame to play when it was asked for.
double clock_at(const Recorded& r, long n) {
  return of_kind(r, true)[0].clock + ms(n - r.m1.lag);
}
double time_at(const Recorded& r, long n) {
  return of_kind(r, true)[0].at + ms(n - r.m1.lag);
}

// The first mixing pass after monotonic ms `at`, -1 when none.
double mixed_at(const Recorded& r, double at) {
  auto m = std::upper_bound(r.passes.begin(), r.passes.end(), at,
                            [](double t, const Pass& p) { return t < p.at; });
  return m == r.passes.end() ? -1 : m->at;
}

// Where a time heard `heard` ms after track 1's start went, for a call at
// monotonic ms `at`: to the mixer's waits for its next pass, which only the
// moment of each request within the mixer's period decides, or to the way
// from the mixer to the sink.
std::string mixer_share(const Recorded& r, double at, double heard) {
  double first = of_kind(r, true)[0].at, m1 = mixed_at(r, first), m = mixed_at(r, at);
  if (m1 < 0 || m < 0) return "no mixing pass logged after the calls";
  return text(
      "the mixer took track 1 %.1f ms after its request and this %.1f ms after "
      "its call; from the mixer on it is %+.1f ms off",
      m1 - first, m - at, heard - (m - m1));
}

// How much later than asked (ms) track 2 is heard to start, and the sound
// to stop after the first scene.
double start_late(const Recorded& r) {
  std::vector<Call> p = of_kind(r, true);
  return ms(r.m2.lag - r.m1.lag) - (p[1].at - p[0].at);
}
double stop_late(const Recorded& r) {
  double asked = of_kind(r, false)[0].at - of_kind(r, true)[0].at;
  return ms(final_silence(r.rec) - r.m1.lag) - asked;
}

// The stop of the machine that explains a fault heard at monotonic ms `at`,
// as words, or "". `before`: how long before it a stop still counts.
std::string machine_stop(const Recorded& r, double at, double before = kStopBefore) {
  double after = kStopAfter;
  for (const Stop& s : r.stops) after += s.stolen;
  const Stop* s = stop_near(r.stops, at, before, after);
  return s ? text(" (CPU %.0f was not run for %.0f ms, %.0f ms before it)", s->cpu,
                  s->stolen, at - s->from)
           : "";
}
// A start or stop heard `late` ms after its call at monotonic ms `at` (early
// when negative), reckoned from track 1's start: a stop of the machine
// between that call and the moment its sound was heard explains lateness;
// one between track 1's call and its sound, which every such time is
// reckoned from, explains earliness. As words, or "".
std::string machine_stop_between(const Recorded& r, double at, double late) {
  double from = late > 0 ? at : of_kind(r, true)[0].at;
  const Stop* s = stop_near(r.stops, from, 0, std::fabs(late) + kHeardMs);
  return s ? text(" (CPU %.0f was not run for %.0f ms, %.0f ms after the call)", s->cpu,
                  s->stolen, s->from - from)
           : "";
}

// How far the mixer's passes that made the sound heard at monotonic ms `at`
// fell behind their pace.
double behind_at(const Recorded& r, double at) {
  return fell_behind(r.passes, at - 300, at + 100);
}
// Passes `behind` ms late as words when that can leave a gap; else "".
std::string behind_words(double behind) {
  return behind >= kBehindMs
             ? text(" (the mixer's passes fell %.1f ms behind their pace just before)",
                    behind)
             : "";
}

// A gap of `gap` ms heard at monotonic ms `at` that the machine's stop or the
// mixer's late passes explain, and no call of the program's, as words; else "".
std::string machine_gap(const Recorded& r, double at, double gap) {
  std::string stop = machine_stop(r, at);
  if (!stop.empty()) return stop;
  for (const Call& c : r.calls)
    if (!c.flip && c.at > at - kCallBefore && c.at < at + kCallAfter) return "";
  double pass = r.passes.empty() ? 0 : ms(r.passes[0].frames), behind = behind_at(r, at);
  return gap <= behind + pass ? behind_words(behind) : "";
}

// Each fault of the run with the machine's stop or late mixing it follows;
// "" when it has none, or one that neither explains.
std::string machine_faults(const Recorded& r) {
  if (r.m1.score < kFound || r.m2.score < kFound) return "";
  struct Fault {
    double at;
    std::string what;
    bool since;       // reckoned from track 1's start
    double gap = 0;   // ms, a jump that leaves a gap
    double late = 0;  // ms, for a time reckoned from track 1's start
  };
  std::vector<Fault> faults;
  for (const Followed* f : {&r.f1, &r.f2}) {
    for (const Jump& j : f->jumps)
      faults.push_back({time_at(r, j.at), text("a jump of %+.1f ms", ms(j.by)), false,
                        std::max(0.0, ms(j.by))});
    for (long w : f->lost) faults.push_back({time_at(r, w), "a lost window", false});
  }
  std::vector<Call> p = of_kind(r, true), freed = of_kind(r, false);
  if (std::fabs(start_late(r)) > kFrameMs)
    faults.push_back({p[1].at, "track 2's start", true, 0, start_late(r)});
  if (freed.size() == 2 && std::fabs(stop_late(r)) > kFrameMs)
    faults.push_back({freed[0].at, "the silence", true, 0, stop_late(r)});
  std::string why;
  for (const Fault& f : faults) {
    std::string stop = f.since     ? machine_stop_between(r, f.at, f.late)
                       : f.gap > 0 ? machine_gap(r, f.at, f.gap)
                                   : machine_stop(r, f.at);
    if (stop.empty()) return "";
    why += f.what + stop + "\n";
  }
  return why;
}

// A run set aside, said in the test's output and, as "TEST<TAB>run N: its
// faults", appended to the file DEMO_SET_ASIDE names, which make test's last
// lines gather.
void report_set_aside(const std::string& driver, int attempt, std::string why) {
  std::cout << "run " << attempt << " set aside, its faults the machine's:\n" << why;
  const char* file = std::getenv("DEMO_SET_ASIDE");
  if (!file || !*file) return;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  for (size_t n; (n = why.find('\n')) != std::string::npos;) why.replace(n, 1, "; ");
  const char* name = std::getenv("DEMO_TEST_NAME");
  std::ofstream(file, std::ios::app) << (name ? name : driver) << "\trun " << attempt
                                     << " of " << kAttempts << ": " << why << "\n";
}

class PipeWireRun : public testing::TestWithParam<std::string> {
 protected:
  // One run per driver, shared by the checks below.
  static Recorded& run() {
    static std::map<std::string, std::unique_ptr<Recorded>> runs;
    auto& r = runs[GetParam()];
    for (int attempt = 1; !r; ++attempt) {
      r = std::make_unique<Recorded>();
      r->attempt = attempt;
      play(*r, GetParam());
      e2e::keep(r->dir.path, r->lines);
      place_tracks(*r);
      std::string why = machine_faults(*r);
      if (why.empty() || attempt == kAttempts) break;
      report_set_aside(GetParam(), attempt, why);
      r.reset();
    }
    return *r;
  }
  static void place_tracks(Recorded& r) {
    std::vector<Call> p = of_kind(r, true);
    if (!r.missing.empty() || !r.setup.empty() || p.size() != 2) return;
    long first = final_silence(r.rec);
    for (long n = 0; n < r.rec.frames(); ++n)
      if (r.rec.s[2 * n] || r.rec.s[2 * n + 1]) {
        first = n;
        break;
      }
    r.m1 = find_track(r.rec, r.t1, first, frames(500));
    long guess = r.m1.lag + frames(p[1].at - p[0].at);
    // Track 1 taken out where it has got to by then: a gap before moves it.
    long lag1 =
        follow(r.rec, r.t1, r.m1.lag, r.m1.lag, guess - frames(1000), kWindow, kSlack)
            .lag;
    Pcm rest = without(r.rec, r.t1, lag1);
    r.m2 = find_track(rest, r.t2, guess, frames(1000));
    if (r.m1.score < kFound || r.m2.score < kFound) return;
    r.f1 = follow(r.rec, r.t1, r.m1.lag, r.m1.lag, r.m2.lag, kWindow, kSlack);
    r.f2 = follow(rest, r.t2, r.m2.lag, r.m2.lag, final_silence(r.rec) - kWindow, kWindow,
                  kSlack);
  }
  void SetUp() override {
    const Recorded& r = run();
    if (!r.missing.empty())
      GTEST_SKIP() << "skipped: " << r.missing << " is not installed";
    ASSERT_EQ(r.setup, "");
    ASSERT_EQ(of_kind(r, true).size(), 2u) << "expected two play requests\n" << r.err;
  }
};

TEST_P(PipeWireRun, EndsByItselfWithSound) {
  std::cout << "run " << run().attempt << " of up to " << kAttempts
            << "; the library took the audio driver \"" << run().driver << "\"\n";
  if (GetParam() != "default") {
    EXPECT_EQ(run().driver, GetParam());
  }
  EXPECT_NE(run().driver, "") << "no audio driver logged";
  for (const Stop& s : run().stops)
    std::cout << text(
        "the machine did not run CPU %.0f for %.0f ms from clock %.0f\n", s.cpu, s.stolen,
        s.from - of_kind(run(), true)[0].at + of_kind(run(), true)[0].clock);
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(run().err.find("without sound"), std::string::npos) << run().err;
}

TEST_P(PipeWireRun, BothTracksAreFound) {
  std::cout << text("correlation: track 1 %.3f, track 2 %.3f\n", run().m1.score,
                    run().m2.score);
  EXPECT_GE(run().m1.score, kFound) << "track 1 not found";
  EXPECT_GE(run().m2.score, kFound) << "track 2 not found within 1 s of its request";
}

// Every jump and lost window of a track followed through [from, to).
void expect_unbroken(const Recorded& r, const std::string& name, const Followed& f,
                     long from, long to) {
  for (const Jump& j : f.jumps)
    ADD_FAILURE() << name
                  << text(" jumps by %+.1f ms at clock %.0f ms", ms(j.by),
                          clock_at(r, j.at))
                  << (j.by > 0 ? " (a gap or repeat)" : " (a skip)")
                  << machine_stop(r, time_at(r, j.at))
                  << behind_words(behind_at(r, time_at(r, j.at)));
  for (long w : f.lost)
    ADD_FAILURE() << name
                  << text(" not heard in the 50 ms from clock %.0f", clock_at(r, w))
                  << machine_stop(r, time_at(r, w));
  std::cout << name << ": " << f.jumps.size() << " jumps, " << f.lost.size()
            << " windows lost over " << ms(to - from) << " ms\n";
}

TEST_P(PipeWireRun, FirstTrackPlaysOnUntilTheSecondJoins) {
  const Recorded& r = run();
  ASSERT_GE(r.m1.score, kFound);
  expect_unbroken(r, "track 1", r.f1, r.m1.lag, r.m2.lag);
}

// Not asked of the program as such, but it tells a lost stretch from a
// change of latency when the release is heard at the wrong time.
TEST_P(PipeWireRun, SecondTrackPlaysOnUntilTheRelease) {
  const Recorded& r = run();
  ASSERT_GE(r.m2.score, kFound);
  expect_unbroken(r, "track 2", r.f2, r.m2.lag, final_silence(r.rec) - kWindow);
}

TEST_P(PipeWireRun, SecondTrackStartsWhenAskedFor) {
  const Recorded& r = run();
  ASSERT_GE(r.m1.score, kFound);
  ASSERT_GE(r.m2.score, kFound);
  std::vector<Call> p = of_kind(r, true);
  double asked = p[1].at - p[0].at;
  std::cout << text(
      "track 2 starts %.1f ms after track 1; the requests are %.1f ms "
      "apart (%+.1f ms)\n",
      asked + start_late(r), asked, start_late(r));
  std::string share = mixer_share(r, p[1].at, ms(r.m2.lag - r.m1.lag));
  std::cout << share << "\n";
  EXPECT_LE(std::fabs(start_late(r)), kFrameMs)
      << share << machine_stop_between(r, p[1].at, start_late(r));
}

TEST_P(PipeWireRun, SilentAfterTheFirstScene) {
  const Recorded& r = run();
  ASSERT_GE(r.m1.score, kFound);
  std::vector<Call> p = of_kind(r, true), freed = of_kind(r, false);
  ASSERT_EQ(freed.size(), 2u) << "expected both tracks released";
  EXPECT_GT(freed[0].clock, 40000u);
  // In the first pass after 40000: one frame later at most, a frame being
  // the limiter's 40 ms or the pass the release came in, if that took longer.
  double pass = pass_around(r, freed[0].clock);
  EXPECT_GT(pass, 0) << "no frames logged around the release";
  EXPECT_LE(freed[0].clock, 40000 + std::max(kFrameMs, pass))
      << "its pass took " << pass << " ms";
  long stop = final_silence(r.rec);
  double asked = freed[0].at - p[0].at;
  std::cout << text(
      "the sound stops %.1f ms after track 1 starts; the release is "
      "%.1f ms after its request (%+.1f ms)\n",
      asked + stop_late(r), asked, stop_late(r));
  std::string share = mixer_share(r, freed[0].at, ms(stop - r.m1.lag));
  std::cout << share << "\n";
  EXPECT_LE(std::fabs(stop_late(r)), kFrameMs)
      << "sound until clock " << clock_at(r, stop) << "; " << share
      << machine_stop_between(r, freed[0].at, stop_late(r));
  EXPECT_GE(clock_at(r, r.rec.frames()), 49000) << "the recording ends too early";
}

INSTANTIATE_TEST_SUITE_P(Driver, PipeWireRun,
                         testing::Values("default", "pulse", "pulseaudio", "pipewire"),
                         [](const testing::TestParamInfo<std::string>& i) {
                           return i.param;
                         });

}  // namespace
}  // namespace pw
