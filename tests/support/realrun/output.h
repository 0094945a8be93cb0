// The demo's standard output: frame-rate reports told apart from the
// reveal's seconds lines, and the demo clock recovered from the seconds.
#ifndef E2E_OUTPUT_H
#define E2E_OUTPUT_H

#include <string>
#include <vector>

#include "frames.h"
#include "harness.h"

namespace e2e {

// Whether a number has come yet: the first line of the first report.
bool first_report(const std::vector<Line>& lines);

struct Output {
  std::vector<Line> reports, seconds;
  std::vector<Line> words;  // lines that are not decimal numbers
  std::string problem;      // set when the reports cannot be followed
};

// Labels the numbers as the program writes them, whatever the timing: a pass
// writes at most a seconds line and then a report; seconds lines come from
// consecutive passes, start at 19 or 20 and go up by at most 1; a report
// counts the passes since the previous one, which within the reveal are
// exactly the seconds lines between them. `problem` says where no labelling
// fits.
Output split_output(const std::vector<Line>& lines);

// Arrival (ms since launch) = demo clock + offset, offset in [lo, hi].
struct Sync {
  double lo = 0, hi = 0;
  bool ok = false;
};
// Taking lines to reach the reader within 30 ms of being written, or, if
// some came later than that, within 250 ms.
Sync sync_clock(const std::vector<Line>& seconds);
// Clock readings that the frame on screen between from and to can carry.
Window clock_window(const Sync& s, double from, double to);

// Whether the reveal's seconds lines have begun: three of them within a
// second, one a pass, which the once-a-second reports never are (a slow
// start's reports of 19, 20 and 21 fit a run of seconds lines too), none
// before its own second since the launch.
bool reveal_seen(const std::vector<Line>& lines);
// The time since launch by which the demo clock has surely reached `clock`,
// from the seconds lines come so far; `clock` itself before any.
double when_clock(const std::vector<Line>& lines, double clock);
// The lines so far as "ms:text" and the labelling's problem if any, for a
// failure message when a run's moments could not be waited for.
std::string output_so_far(const std::vector<Line>& lines);

// "" when the last second is 39 or 40 and every line came within the second
// it names, on a clock started within `start_ms` of the launch (the
// program's images load before its clock starts).
std::string check_seconds(const std::vector<Line>& seconds, double start_ms = 1000);
// "" when no report after the first counts more than 26 passes: a pass lasts
// 40 ms at least.
std::string check_reports(const Output& out);
// "" when the median report after the first counts 24..26 passes: the pace
// of an unloaded machine.
std::string check_pace(const Output& out);

}  // namespace e2e

#endif
