// The offset's pieces on made-up data: the server's clock to the time a
// frame left the sink, recording frames to times through the buffers'
// stamps, and track 2 timed in a made-up recording with a known offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>

#include "av_sync.h"
#include "made_up.h"
#include "support.h"

namespace av {
namespace {

const int64_t kT0 = 1000000000000;  // 1000 s on the monotonic clock
const long kQuantum = 256;
const double kQuantumMs = kQuantum * 1000.0 / 44100;
// The search's reach, narrower than the runs' to keep the cases quick:
// -250 to 450 ms around each request.
const double kRadiusMs = 350;

struct ClockCase {
  const char* name;
  uint64_t nsec;
  int64_t delay;
  uint32_t num, denom;
  int64_t want;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
  *os << c.name;
}

class LeftSink : public testing::TestWithParam<ClockCase> {};

TEST_P(LeftSink, IsTheCycleStartPlusThePlaybackDelay) {
  const ClockCase& c = GetParam();
  EXPECT_EQ(left_sink_ns(c.nsec, c.delay, c.num, c.denom), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, LeftSink,
    testing::Values(
        ClockCase{"no_delay", 5000000000, 0, 1, 44100, 5000000000},
        ClockCase{"playback_delay_later", 5000000000, -441, 1, 44100, 5010000000},
        ClockCase{"capture_delay_earlier", 5000000000, 882, 1, 44100, 4980000000},
        ClockCase{"delay_in_ms", 5000000000, -3, 1, 1000, 5003000000},
        ClockCase{"no_rate_no_delay", 5000000000, -441, 1, 0, 5000000000}));

// Buffers of one quantum from kT0; the cycle after buffer `lost_after` came
// and went unrecorded, so the later ones are a quantum later than their frame.
std::vector<Stamp> stamps(long buffers, long lost_after = -1) {
  std::vector<Stamp> out;
  for (long i = 0; i < buffers; ++i) {
    long cycle = i + (lost_after >= 0 && i > lost_after);
    out.push_back({i * kQuantum, kQuantum,
                   kT0 + static_cast<int64_t>(cycle * kQuantum * 1e9 / 44100), kQuantum});
  }
  return out;
}

TEST(Stamps, FramesTakeTheirOwnBuffersTime) {
  std::vector<Stamp> s = stamps(3, 1);
  EXPECT_NEAR(left_at_ms(s, 0), kT0 / 1e6, 1e-6);
  EXPECT_NEAR(left_at_ms(s, 255), kT0 / 1e6 + 255 / 44.1, 1e-6);
  EXPECT_NEAR(left_at_ms(s, 256), kT0 / 1e6 + kQuantumMs, 1e-6);
  // After the lost cycle: a quantum later than counting frames would say.
  EXPECT_NEAR(left_at_ms(s, 600), kT0 / 1e6 + 3 * kQuantumMs + 88 / 44.1, 1e-6);
  EXPECT_LT(left_at_ms(s, 768), 0) << "past the last buffer";
  EXPECT_LT(left_at_ms(s, -1), 0) << "before the first";
  EXPECT_EQ(frame_at(s, kT0 / 1e6 + 3 * kQuantumMs + 2), 512 + 88);
  EXPECT_EQ(frame_at(s, kT0 / 1e6 - 50), 0) << "before the recording: its first frame";
}

TEST(Stamps, ReadBackAsWritten) {
  fx::TempDir dir;
  std::vector<Stamp> s = stamps(4, 2);
  std::string text = "# lost 0\n";
  for (const Stamp& x : s) text += stamp_line(x);
  fx::write_file(dir / "s", text);
  std::vector<Stamp> back = read_stamps(dir / "s");
  ASSERT_EQ(back.size(), s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_EQ(back[i].frame, s[i].frame);
    EXPECT_EQ(back[i].frames, s[i].frames);
    EXPECT_EQ(back[i].left_ns, s[i].left_ns);
    EXPECT_EQ(back[i].quantum, s[i].quantum);
  }
}

void mix_in(pw::Pcm& rec, const pw::Pcm& t, long at) {
  for (long n = 0; n < t.frames() && at + n < rec.frames(); ++n)
    for (int ch = 0; ch < 2; ++ch) {
      int v = rec.s[2 * (at + n) + ch] + t.s[2 * n + ch];
      rec.s[2 * (at + n) + ch] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
}

struct Made {
  const char* name;
  double offset_ms;  // track 2's first frame out after its flip
  long lost_after;   // a cycle lost after this buffer, -1 for none
  bool track2;       // whether track 2 is in the recording at all
  bool second_play;  // whether its play request was logged
  const char* problem;
};

void PrintTo(const Made& m, std::ostream* os) {
  *os << m.name;
}

class Measure : public testing::TestWithParam<Made> {};

// Track 1 at 0.2 s, track 2 from 2.5 s, in six seconds of 256-frame buffers;
// each request logged 70 ms before its track is heard, or the case's offset.
TEST_P(Measure, FindsTheKnownOffset) {
  const Made& m = GetParam();
  pw::Pcm t1 = pw::noise(1, pw::frames(4000), 0.5),
          t2 = pw::noise(2, pw::frames(2000), 0.5);
  long at1 = pw::frames(200), at2 = pw::frames(2500);
  pw::Pcm rec;
  rec.s.assign(2 * pw::frames(6000), 0);
  mix_in(rec, t1, at1);
  if (m.track2) mix_in(rec, t2, at2);
  std::vector<Stamp> st = stamps(rec.frames() / kQuantum, m.lost_after);
  double heard1 = left_at_ms(st, at1), heard2 = left_at_ms(st, at2);
  double flip2 = heard2 - m.offset_ms;
  std::vector<pw::Call> calls = {{true, false, heard1 - 70, 0, t1.frames()},
                                 {false, true, heard1 - 69, 0, 0},
                                 {false, true, flip2 - 40, 0, 0},
                                 {true, false, flip2 - 0.5, 0, t2.frames()},
                                 {false, true, flip2, 0, 0},
                                 {false, true, flip2 + 40, 0, 0}};
  if (!m.second_play) calls.erase(calls.begin() + 3);
  Offset o = measure(rec, st, t1, t2, calls, kRadiusMs);
  if (*m.problem) {
    EXPECT_EQ(o.problem, m.problem);
    return;
  }
  ASSERT_EQ(o.problem, "");
  EXPECT_EQ(o.m1.lag, at1);
  EXPECT_EQ(o.m2.lag, at2);
  EXPECT_NEAR(o.ms(), m.offset_ms, 0.01);
  EXPECT_NEAR(o.flip_ms - o.play_ms, 0.5, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Recording, Measure,
    testing::Values(Made{"typical", 85, -1, true, true, ""},
                    Made{"at_the_flip", 0, -1, true, true, ""},
                    Made{"late", 420, -1, true, true, ""},
                    Made{"lost_cycle_before_track2", 85, 300, true, true, ""},
                    Made{"track2_not_heard", 85, -1, false, true, "track 2 not found"},
                    Made{"no_second_request", 85, -1, true, false,
                         "fewer than two play requests logged"}));

}  // namespace
}  // namespace av
