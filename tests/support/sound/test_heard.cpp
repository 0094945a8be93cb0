// The recording's analysis on small made-up tracks: each fault put into a
// copy of a track is found where it was put, and nothing in a clean copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "heard.h"
#include "made_up.h"
#include "support.h"

namespace pw {
namespace {

const long kTrack = frames(2000);  // two seconds, a made-up track's length

void silence(Pcm& p, long len) {
  p.s.insert(p.s.end(), 2 * len, 0);
}
void append(Pcm& p, const Pcm& t, long from, long to) {
  p.s.insert(p.s.end(), t.s.begin() + 2 * from, t.s.begin() + 2 * to);
}

const long kLead = frames(300);

struct Fault {
  const char* name;
  long at;    // track frame where it happens
  long gap;   // silence put in there
  long jump;  // frames of the track skipped (> 0) or played again (< 0)
  long by;    // the lag change follow() should report, 0 for none
};

// The track after kLead frames of silence, with the fault.
Pcm recording(const Pcm& t, const Fault& f) {
  Pcm rec;
  silence(rec, kLead);
  append(rec, t, 0, f.at);
  silence(rec, f.gap);
  append(rec, t, f.at + f.jump, t.frames());
  silence(rec, frames(500));
  return rec;
}

void PrintTo(const Fault& f, std::ostream* os) {
  *os << f.name;
}

class Follow : public testing::TestWithParam<Fault> {};

TEST_P(Follow, ReportsTheFaultWhereItIs) {
  const Fault& f = GetParam();
  Pcm t = noise(7, kTrack);
  Pcm rec = recording(t, f);
  Followed got = follow(rec, t, kLead, kLead, kLead + t.frames() - frames(100),
                        frames(50), frames(1));
  EXPECT_TRUE(got.lost.empty()) << got.lost.size() << " windows lost";
  if (f.by == 0) {
    EXPECT_TRUE(got.jumps.empty())
        << "a jump by " << got.jumps[0].by << " at " << got.jumps[0].at;
    return;
  }
  ASSERT_EQ(got.jumps.size(), 1u);
  EXPECT_NEAR(got.jumps[0].by, f.by, 2);
  // Reported in the window the fault is in, or the one after it.
  EXPECT_GE(got.jumps[0].at, kLead + f.at - frames(50));
  EXPECT_LE(got.jumps[0].at, kLead + f.at + f.gap + frames(100));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Follow,
    testing::Values(Fault{"clean", 0, 0, 0, 0},
                    Fault{"gap_5ms", frames(1000), frames(5), 0, frames(5)},
                    Fault{"gap_under_1ms", frames(1000), frames(0.5), 0, 0},
                    Fault{"skip_16ms", frames(1500), 0, frames(16), -frames(16)},
                    Fault{"repeat_20ms", frames(1200), 0, -frames(20), frames(20)},
                    Fault{"dropout_150ms", frames(700), frames(150), 0, frames(150)},
                    Fault{"gap_300ms", frames(900), frames(300), 0, frames(300)}),
    [](const testing::TestParamInfo<Fault>& i) { return i.param.name; });

TEST(FindTrack, PlacesTheSecondTrackInTheMix) {
  Pcm t1 = noise(1, kTrack), t2 = noise(2, kTrack);
  Pcm rec;
  silence(rec, frames(3500));
  const long lag1 = 1000, lag2 = frames(1200);
  for (long n = 0; n < rec.frames(); ++n)
    for (int ch = 0; ch < 2; ++ch) {
      int v = 0;
      if (n >= lag1 && n - lag1 < t1.frames()) v += t1.s[2 * (n - lag1) + ch];
      if (n >= lag2 && n - lag2 < t2.frames()) v += t2.s[2 * (n - lag2) + ch];
      rec.s[2 * n + ch] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
  Match m1 = find_track(rec, t1, 900, frames(50));
  EXPECT_EQ(m1.lag, lag1);
  Match m2 = find_track(without(rec, t1, lag1), t2, lag2 + frames(300), frames(500));
  EXPECT_EQ(m2.lag, lag2);
  EXPECT_GT(m2.score, 0.99);
  // Beside the first track, the second is not placed where it is not.
  EXPECT_LT(find_track(rec, t2, lag2 + frames(300), frames(100)).score, 0.5);
}

TEST(FinalSilence, IsWhereTheLastSoundEnds) {
  Pcm p;
  silence(p, 10);
  EXPECT_EQ(final_silence(p), 0);
  p.s[2 * 4 + 1] = 3;
  EXPECT_EQ(final_silence(p), 5);
  p.s.back() = -1;
  EXPECT_EQ(final_silence(p), 10);
}

// The mixing passes and the driver's name come between the calls in the
// same log, and are no releases.
TEST(ReadCalls, ReadsPlaysAndReleasesInOrderAndTheMixesApart) {
  fx::TempDir d;
  fx::write_file(d / "calls.log",
                 "driver pipewire\nmix 990.000 365 1024\nplay 1000.500 375 948150\nmix "
                 "1013.200 388 1024\n"
                 "play 20000.250 19809 926100\nfree 40000.125 40009 948150\ngarbage\n"
                 "mix 40010.000 40019 1024\n");
  std::vector<Call> c = read_calls(d / "calls.log");
  ASSERT_EQ(c.size(), 3u);
  EXPECT_TRUE(c[0].play && c[1].play && !c[2].play);
  EXPECT_DOUBLE_EQ(c[1].at, 20000.25);
  EXPECT_EQ(c[2].clock, 40009u);
  EXPECT_EQ(c[0].frames, 948150);
  std::vector<Pass> m = read_passes(d / "calls.log");
  ASSERT_EQ(m.size(), 3u);
  EXPECT_DOUBLE_EQ(m[1].at, 1013.2);
  EXPECT_EQ(m[2].frames, 1024);
  EXPECT_EQ(read_driver(d / "calls.log"), "pipewire");
  fx::write_file(d / "none.log", "mix 990.000 365 1024\n");
  EXPECT_EQ(read_driver(d / "none.log"), "");
}

// Passes of 441 frames, 10 ms each.
std::vector<Pass> passes(std::vector<double> at) {
  std::vector<Pass> out;
  for (double a : at) out.push_back({a, 441});
  return out;
}

TEST(FellBehind, IsTheMostAPassCameLaterThanThePaceBeforeIt) {
  struct Case {
    const char* name;
    std::vector<double> at;
    double from, to, behind;
  } cases[] = {
      {"on pace", {0, 10, 20, 30}, 0, 100, 0},
      {"one pass late, the next on time", {0, 10, 25, 30, 40}, 0, 100, 5},
      {"late and staying behind", {0, 10, 28, 38, 48}, 0, 100, 8},
      {"lateness adds up", {0, 13, 26, 39}, 0, 100, 9},
      {"an early pass sets the pace", {0, 10, 15, 25, 40}, 0, 100, 5},
      {"a late pass outside the stretch", {0, 10, 50, 60}, 55, 100, 0},
      {"the stretch before it", {0, 10, 50, 60}, 0, 30, 0},
      {"no pass", {}, 0, 100, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(fell_behind(passes(c.at), c.from, c.to), c.behind, 1e-9) << c.name;
}

}  // namespace
}  // namespace pw
