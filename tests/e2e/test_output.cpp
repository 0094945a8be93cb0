// When the partial output says the reveal has begun: the real-run tests time
// their screenshots and their input from it.
#include <gtest/gtest.h>

#include "output.h"

namespace e2e {
namespace {

// `opening` reports of 25, then `more`, once a second from 1 s after the
// launch, then `tail`.
std::vector<Line> after_reports(int opening, std::vector<int> more,
                                std::vector<Line> tail) {
  std::vector<int> reports(opening, 25);
  reports.insert(reports.end(), more.begin(), more.end());
  std::vector<Line> lines;
  for (size_t i = 0; i < reports.size(); ++i)
    lines.push_back({1000.0 * (i + 1), std::to_string(reports[i])});
  lines.insert(lines.end(), tail.begin(), tail.end());
  return lines;
}

// `n` seconds lines of second `s`, one a pass from `from` ms.
std::vector<Line> passes(int s, int n, double from) {
  std::vector<Line> lines;
  for (int i = 0; i < n; ++i) lines.push_back({from + 40.0 * i, std::to_string(s)});
  return lines;
}

// `lines` with line `i` and those after it arriving `ms` later.
std::vector<Line> late(std::vector<Line> lines, size_t i, double ms) {
  for (; i < lines.size(); ++i) lines[i].at += ms;
  return lines;
}

struct RevealCase {
  const char* name;
  std::vector<Line> lines;
  bool seen;
};

void PrintTo(const RevealCase& c, std::ostream* os) {
  *os << c.name;
}

class Reveal : public testing::TestWithParam<RevealCase> {};

TEST_P(Reveal, IsSeenOnlyFromItsOwnLines) {
  EXPECT_EQ(reveal_seen(GetParam().lines), GetParam().seen);
}

INSTANTIATE_TEST_SUITE_P(
    Output, Reveal,
    testing::Values(
        RevealCase{"three_passes", after_reports(18, {}, passes(19, 3, 19300)), true},
        RevealCase{"two_passes", after_reports(18, {}, passes(19, 2, 19300)), false},
        // A loaded machine's reports of 19, 20 and 21 frames: they fit a run
        // of seconds lines, but come a second apart...
        RevealCase{"slow_reports_late", after_reports(19, {19, 20, 21}, {}), false},
        // ...or before their seconds could have come on any clock.
        RevealCase{"slow_reports_early", after_reports(3, {19, 20, 21}, {}), false},
        RevealCase{"reports_then_passes", after_reports(18, {19}, passes(19, 3, 19300)),
                   true},
        // A line held up on a loaded machine still counts.
        RevealCase{"late_line",
                   after_reports(18, {}, late(passes(19, 10, 19300), 1, 2000)), true}),
    [](const testing::TestParamInfo<RevealCase>& i) {
      return std::string(i.param.name);
    });

}  // namespace
}  // namespace e2e
