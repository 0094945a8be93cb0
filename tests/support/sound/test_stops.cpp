// The machine's stops from made-up steal counts: a stretch of growth is one
// stop, kept when long enough, on the CPU it was counted for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <vector>

#include "stops.h"

namespace pw {
namespace {

// Feeds made-up /proc/stat text to steal_ms(), made-up samples to StopLog and fixed stops to
// stop_near(). The cases need no waiting and no real steal, since the sample times are passed in
// as plain numbers.
TEST(StealMs, TakesEachAskedCpusEighthField) {
  const double tick = 1000.0 / sysconf(_SC_CLK_TCK);
  std::string stat =
      "cpu  90 1 2 3 4 5 6 70 0 0\n"
      "cpu0 10 1 2 3 4 5 6 7 0 0\n"
      "cpu1 10 1 2 3 4 5 6 8 0 0\n"
      "cpu12 10 1 2 3 4 5 6 55 0 0\n"
      "cpu3 10 1 2\n"
      "intr 1 2 3 4 5 6 7 8 9\n";
  std::vector<double> got = steal_ms(stat, {12, 1, 3, 5});
  // The results follow the order asked for, not the text's. The line for cpu3 ends before the
  // eighth field and cpu5 has no line, so both stay -1.
  std::vector<double> want = {55 * tick, 8 * tick, -1, -1};
  EXPECT_EQ(got, want);
}

struct Samples {
  const char* name;
  std::vector<std::vector<double>> steal;  // per sample, per CPU; 10 ms apart
  std::vector<Stop> want;
};

void PrintTo(const Samples& s, std::ostream* os) {
  *os << s.name;
}

class Log : public testing::TestWithParam<Samples> {};

TEST_P(Log, KeepsEachLongStretchOfGrowth) {
  StopLog log({4, 6}, 30);
  // Sample i is at 1000 + 10 * i, so growth first seen in sample 1 gives a stop from 1000 to 1010.
  for (size_t i = 0; i < GetParam().steal.size(); ++i)
    log.add(1000 + 10.0 * i, GetParam().steal[i]);
  std::vector<Stop> got = log.stops();
  ASSERT_EQ(got.size(), GetParam().want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    const Stop& g = got[i];
    const Stop& w = GetParam().want[i];
    EXPECT_EQ(g.cpu, w.cpu) << "stop " << i;
    EXPECT_DOUBLE_EQ(g.from, w.from) << "stop " << i;
    EXPECT_DOUBLE_EQ(g.to, w.to) << "stop " << i;
    EXPECT_DOUBLE_EQ(g.stolen, w.stolen) << "stop " << i;
  }
}

// In "spread" the steps 30, 40 and 30 join into one stop of 100. In "short_ones_apart" a sample
// without growth parts two steps of 20, so neither reaches 30 although their sum would.
INSTANTIATE_TEST_SUITE_P(
    Stops, Log,
    testing::Values(
        Samples{"steady", {{5, 7}, {5, 7}, {5, 7}}, {}},
        Samples{"one_sample", {{5, 7}, {105, 7}, {105, 7}}, {{4, 1000, 1010, 100}}},
        Samples{"spread",
                {{0, 0}, {0, 30}, {0, 70}, {0, 100}, {0, 100}},
                {{6, 1000, 1030, 100}}},
        Samples{"short_ones_apart", {{0, 0}, {20, 0}, {20, 0}, {40, 0}, {40, 0}}, {}},
        Samples{"still_growing", {{0, 0}, {0, 0}, {50, 0}}, {{4, 1010, 1020, 50}}},
        Samples{"both_cpus",
                {{0, 0}, {40, 0}, {40, 0}, {40, 60}, {40, 60}},
                {{4, 1000, 1010, 40}, {6, 1020, 1030, 60}}}),
    [](const testing::TestParamInfo<Samples>& i) { return i.param.name; });

TEST(StopNear, IsTheFirstStopOverlappingTheSpan) {
  std::vector<Stop> stops = {{0, 1000, 1100, 90}, {1, 5000, 5100, 100}};
  struct Case {
    double at;
    const Stop* want;
  };
  // The span runs from 250 before to 50 after. For 1300 it begins at 1050, inside the first stop;
  // for 1351 it begins at 1101, just past its end. For 950 it ends exactly at 1000, which still
  // counts.
  for (const Case& c : {Case{1300, &stops[0]}, Case{1351, nullptr}, Case{950, &stops[0]},
                        Case{940, nullptr}, Case{4990, &stops[1]}, Case{3000, nullptr}})
    EXPECT_EQ(stop_near(stops, c.at, 250, 50), c.want) << "at " << c.at;
}

}  // namespace
}  // namespace pw
