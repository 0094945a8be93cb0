// FPS_Limiter: how long it sleeps for every elapsed time, and when it reads
// the clock.
#include <gtest/gtest.h>

#include "fps_limiter.h"
#include "sim_sdl.h"

namespace {

struct LimitCase {
  uint32_t start, elapsed;
  std::vector<uint32_t> delays;
};

// Named by its figures: printed as bytes, a case would carry the address of
// its vector, and its test name would change with every run.
void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << "start " << c.start << ", elapsed " << c.elapsed;
}

class Limit : public testing::TestWithParam<LimitCase> {
 protected:
  void SetUp() override { sim::reset(); }
};

TEST_P(Limit, SleepsOutTheRestOfFortyMilliseconds) {
  const LimitCase& c = GetParam();
  sim::st().now = c.start;
  FPS_Limiter limiter;
  sim::st().now = c.start + c.elapsed;  // wraps past 2^32 for the last cases
  limiter.Limit();
  EXPECT_EQ(sim::st().delays, c.delays)
      << "start " << c.start << ", elapsed " << c.elapsed;
  uint32_t slept = c.delays.empty() ? 0 : c.delays[0];
  EXPECT_EQ(static_cast<uint32_t>(limiter.last_ticks), c.start + c.elapsed + slept)
      << "the reading after the sleep is kept";
}

INSTANTIATE_TEST_SUITE_P(
    FPS_Limiter, Limit,
    testing::Values(LimitCase{1000, 0, {40}}, LimitCase{1000, 39, {1}},
                    LimitCase{1000, 40, {}}, LimitCase{1000, 100, {}},
                    LimitCase{4294967290u, 10, {30}},  // clock wraps between the calls
                    LimitCase{4294967295u, 1, {39}}));

TEST(FPS_Limiter, LatenessIsNotCarriedOverAndSlowFramesAreNotMadeUp) {
  sim::reset();
  sim::State& s = sim::st();
  FPS_Limiter limiter;
  s.now += 100;  // a slow frame
  limiter.Limit();
  EXPECT_TRUE(s.delays.empty());
  // The next frame again gets its full 40 ms, counted from the end of the call.
  s.now += 10;
  limiter.Limit();
  EXPECT_EQ(s.delays, std::vector<uint32_t>{30});
  // A sleep that overshoots by 7 ms: the next call starts from the late reading.
  const uint32_t t = s.now;
  s.readings = {t, t + 7 + 40};  // the reading after a 40 ms sleep is 7 ms late
  limiter.Limit();
  EXPECT_EQ(static_cast<uint32_t>(limiter.last_ticks), t + 47);
  // 10 ms of work after the late wake-up still leave 30 ms to sleep, not 23.
  s.delays.clear();
  s.now = t + 47 + 10;
  limiter.Limit();
  EXPECT_EQ(s.delays, std::vector<uint32_t>{30})
      << "the lateness was taken off the next frame";
}

TEST(FPS_Limiter, BackToBackCallsWaitNearlyAFullFrame) {
  sim::reset();
  sim::st().read_cost = 1;  // each reading costs a millisecond
  FPS_Limiter limiter;
  limiter.Limit();
  limiter.Limit();
  ASSERT_EQ(sim::st().delays.size(), 2u);
  EXPECT_EQ(sim::st().delays[1], 39u);
}

}  // namespace
