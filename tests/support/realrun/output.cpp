// Splitting the demo's standard output into reports and seconds lines, and
// checking both against the passing time.
#include "output.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

namespace e2e {

namespace {

// How late a line may reach the reader after it was written: as a rule, and
// on a loaded machine, still enough to tell a wrong second from a late one.
const double kLatency = 30, kLooseLatency = 250;

bool is_number(const std::string& s) {
  return !s.empty() && s.size() < 10 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string at(const Line& l) {
  return "line \"" + l.text + "\" at " + std::to_string(static_cast<long>(l.at)) + " ms";
}

// `latency`: how late a line may reach the reader after it was written.
Sync sync_within(const std::vector<Line>& seconds, double latency) {
  Sync s;
  s.lo = -1e9, s.hi = 1e9;
  for (const Line& l : seconds) {
    double clock = std::stod(l.text) * 1000;
    s.lo = std::max(s.lo, l.at - latency - (clock + 999));
    s.hi = std::min(s.hi, l.at - clock);
  }
  s.ok = !seconds.empty() && s.lo <= s.hi;
  return s;
}

// What a labelling of the lines so far leaves open for the next line.
struct State {
  bool span = false;    // a seconds line has come
  bool closed = false;  // two reports in a row since: the reveal is over
  bool any_report = false, last_report = false;
  int v = 0;  // the latest second
  int c = 0;  // seconds lines since the latest report
  // The latest report while the next line is still unknown: its count, the
  // seconds lines before it, whether one came right before it, and whether
  // the report before it lay inside the reveal.
  int rx = 0, rc = 0;
  bool r_after_second = false, r_prev_inside = false;
  bool inside = false;  // the latest report followed by a second lay inside
  int parent = -1;
  bool as_report = false;
  int reports = 0;  // the fewest reports that lead here: the likeliest labelling

  auto key() const {
    return std::make_tuple(span, closed, any_report, last_report, v, c, rx, rc,
                           r_after_second, r_prev_inside, inside);
  }
};

bool as_second(const State& s, int x, State& n) {
  if (!s.any_report || s.closed) return false;
  if (s.span ? x != s.v && x != s.v + 1 : x != 19 && x != 20) return false;
  n = s;
  if (s.last_report) {
    // Both of its neighbours are seconds lines: the report lies inside, and
    // if the one before did too, it counts exactly the seconds between.
    n.inside = s.r_after_second;
    if (n.inside && s.r_prev_inside && s.rx != s.rc) return false;
  }
  n.span = true, n.v = x, n.c = s.c + 1, n.last_report = false;
  n.rx = n.rc = 0, n.r_after_second = n.r_prev_inside = false;
  return true;
}

bool as_report(const State& s, int x, State& n) {
  if (s.any_report && x < s.c) return false;  // every seconds line is a pass
  n = s;
  if (s.last_report) {
    n.inside = false;
    n.closed = s.span;
  }
  n.r_prev_inside = n.inside;
  n.r_after_second = !s.last_report && s.span;
  n.rx = x, n.rc = s.c, n.c = 0;
  n.any_report = n.last_report = true;
  return true;
}

}  // namespace

bool first_report(const std::vector<Line>& lines) {
  return std::any_of(lines.begin(), lines.end(),
                     [](const Line& l) { return is_number(l.text); });
}

Output split_output(const std::vector<Line>& all) {
  Output out;
  std::vector<Line> nums;
  for (const Line& l : all) (is_number(l.text) ? nums : out.words).push_back(l);
  std::vector<std::vector<State>> steps(1, std::vector<State>(1));
  for (size_t i = 0; i < nums.size(); ++i) {
    int x = std::stoi(nums[i].text);
    std::vector<State> next;
    std::map<decltype(State().key()), size_t> seen;
    for (size_t p = 0; p < steps.back().size(); ++p)
      for (bool report : {false, true}) {
        State n;
        if (!(report ? as_report : as_second)(steps.back()[p], x, n)) continue;
        n.parent = static_cast<int>(p), n.as_report = report, n.reports += report;
        auto it = seen.find(n.key());
        if (it == seen.end()) {
          seen[n.key()] = next.size();
          next.push_back(n);
        } else if (n.reports < next[it->second].reports) {
          next[it->second] = n;
        }
      }
    if (next.empty()) {
      out.problem =
          "no frame-rate report or seconds line fits the " + at(nums[i]) + ", after";
      for (size_t j = i > 5 ? i - 5 : 0; j < i; ++j) out.problem += " " + nums[j].text;
      return out;
    }
    steps.push_back(next);
  }
  const std::vector<State>& last = steps.back();
  size_t p = std::min_element(
                 last.begin(), last.end(),
                 [](const State& a, const State& b) { return a.reports < b.reports; }) -
             last.begin();
  std::vector<bool> report(nums.size());
  for (size_t i = nums.size(); i > 0; --i) {
    report[i - 1] = steps[i][p].as_report;
    p = steps[i][p].parent;
  }
  for (size_t j = 0; j < nums.size(); ++j)
    (report[j] ? out.reports : out.seconds).push_back(nums[j]);
  return out;
}

Sync sync_clock(const std::vector<Line>& seconds) {
  Sync s = sync_within(seconds, kLatency);
  return s.ok ? s : sync_within(seconds, kLooseLatency);
}

Window clock_window(const Sync& s, double from, double to) {
  // The frame on screen was drawn during the pass before the shot began.
  double lo = std::max(0.0, from - 60 - s.hi), hi = std::max(lo, to - s.lo);
  return {static_cast<uint32_t>(lo), static_cast<uint32_t>(std::ceil(hi))};
}

bool reveal_seen(const std::vector<Line>& lines) {
  std::vector<Line> seconds = split_output(lines).seconds;
  // A line of second s comes s seconds after the launch at the earliest; a
  // late one (a loaded machine) may come any time after.
  auto possible = [](const Line& l) { return l.at >= std::stod(l.text) * 1000; };
  for (size_t i = 2; i < seconds.size(); ++i)
    if (seconds[i].at - seconds[i - 2].at < 1000 && possible(seconds[i]) &&
        possible(seconds[i - 1]) && possible(seconds[i - 2]))
      return true;
  return false;
}

double when_clock(const std::vector<Line>& lines, double clock) {
  Sync s = sync_clock(split_output(lines).seconds);
  return s.ok ? clock + s.hi : clock;
}

std::string output_so_far(const std::vector<Line>& lines) {
  std::string s = std::to_string(lines.size()) + " lines:";
  for (const Line& l : lines)
    s += " " + std::to_string(static_cast<long>(l.at)) + ":" + l.text;
  std::string problem = split_output(lines).problem;
  return problem.empty() ? s : s + "; " + problem;
}

std::string check_seconds(const std::vector<Line>& seconds, double start_ms) {
  if (seconds.empty()) return "no seconds lines: the reveal printed nothing";
  int last = std::stoi(seconds.back().text);
  if (last != 39 && last != 40)
    return "the last seconds " + at(seconds.back()) + ", expected 39 or 40";
  // Every line's second, taken with the arrival times, must fit one clock,
  // and that clock starts after the launch.
  for (size_t i = 1; i <= seconds.size(); ++i)
    if (!sync_within({seconds.begin(), seconds.begin() + i}, kLooseLatency).ok)
      return "the seconds do not keep time with the clock: " + at(seconds[i - 1]) +
             " does not fit the lines before it";
  Sync s = sync_within(seconds, kLooseLatency);
  if (s.hi < 0 || s.lo > start_ms)
    return "the seconds lines put the clock's start " + std::to_string(long(s.lo)) +
           ".." + std::to_string(long(s.hi)) + " ms after the launch, expected 0.." +
           std::to_string(long(start_ms));
  return "";
}

std::string check_reports(const Output& out) {
  const std::vector<Line>& r = out.reports;
  if (r.size() < 3) return "fewer than three frame-rate reports";
  for (size_t i = 1; i < r.size(); ++i)
    if (std::stoi(r[i].text) > 26)
      return "frame-rate " + at(r[i]) + ": more than 26 passes";
  return "";
}

std::string check_pace(const Output& out) {
  std::vector<int> counts;
  for (size_t i = 1; i < out.reports.size(); ++i)
    counts.push_back(std::stoi(out.reports[i].text));
  if (counts.empty()) return "no frame-rate reports after the first";
  std::sort(counts.begin(), counts.end());
  int median = counts[counts.size() / 2];
  if (median < 24 || median > 26)
    return "the frame-rate reports' median is " + std::to_string(median) +
           ", expected 24..26";
  return "";
}

}  // namespace e2e
