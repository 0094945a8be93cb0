/*
 * Judges a run's moments by their screenshots. The demo is first held to a planned moment on its
 * own clock; the shots taken there are later matched with the clock window they can show, and the
 * first to pass decides. Problems come back as text, with "" for success.
 */
#include "moments.h"

#include <algorithm>

namespace e2e {

std::string check_moment(const std::map<std::string, std::vector<Shot>>& shots,
                         const Sync& sync, const std::string& name,
                         const MomentCheck& check, const Shot** chosen) {
  auto it = shots.find(name);
  if (it == shots.end()) return "no screenshot " + name;
  return first_passing(
      it->second,
      [&](const Shot& s) {
        std::string png = to_png(s);
        // A shot that gave no PNG still reaches the check, as an empty Picture, so the check has
        // to turn that down itself.
        return check(png.empty() ? Picture() : load_picture(png),
                     clock_window(sync, s.from, s.to));
      },
      chosen);
}

std::vector<std::string> check_closing_moments(
    const std::map<std::string, std::vector<Shot>>& shots, const Sync& sync,
    const Assets& a) {
  const uint32_t kSwitch = 46000;
  // -1: before the switch, 1: after it, 0: either.
  const std::pair<const char*, int> moments[] = {
      {"closing", 0}, {"stone1", -1}, {"stone2", 1}};
  std::vector<std::string> out;
  for (const auto& [name, side] : moments) {
    auto it = shots.find(name);
    if (it == shots.end()) {
      out.push_back(std::string("no screenshot ") + name);
      continue;
    }
    std::vector<Shot> order = it->second;
    // The first passing shot wins, so reversing makes that the latest one still before the switch.
    if (side < 0) std::reverse(order.begin(), order.end());
    std::string why = first_passing(order, [&](const Shot& s) -> std::string {
      Window w = clock_window(sync, s.from, s.to);
      // A window of 45900..46000 is refused for stone1, while 46000..46100 serves stone2: the
      // switch instant counts as after.
      if ((side < 0 && w.hi >= kSwitch) || (side > 0 && w.lo < kSwitch))
        return "at " + window_text(w) + ", across the gravestone's switch at 46000 ms";
      std::string png = to_png(s);
      return check_closing(png.empty() ? Picture() : load_picture(png), a, w);
    });
    if (!why.empty()) out.push_back("screenshot " + std::string(name) + ": " + why);
  }
  return out;
}

std::string moment_missed(Demo& d, const Planned& p) {
  auto why = [&](const std::string& what) {
    return what + " before " + p.name + ", at " +
           std::to_string(static_cast<long>(d.now())) + " ms; " +
           output_so_far(d.lines());
  };
  // Without seconds lines the clock's offset is unknown, so a later moment can't be timed.
  // wait_exit(d.now()) only asks whether the demo has ended, telling an exit from a timeout.
  if (p.at > 0 && !d.wait_lines(reveal_seen, 40000))
    return why(d.wait_exit(d.now()) ? "ended, status " + std::to_string(d.status())
                                    : std::string("no reveal seen"));
  // Uses the latest possible offset: with hi at 350, clock 46000 is awaited until 46350 ms after
  // the launch.
  d.sleep_until(when_clock(d.lines(), p.at));
  if (d.wait_exit(d.now())) return why("ended, status " + std::to_string(d.status()));
  return "";
}

}  // namespace e2e
