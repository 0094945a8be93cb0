/*
 * Judges the shots stored under one name by passing the check a picture and its clock window.
 */
#include "moments.h"

namespace e2e {

std::string check_moment(const std::map<std::string, std::vector<Shot>>& shots,
                         const Sync& sync, const std::string& name,
                         const MomentCheck& check, const Shot** chosen) {
  auto it = shots.find(name);
  // This return leaves chosen unwritten.
  if (it == shots.end()) return "no screenshot " + name;
  return first_passing(
      it->second,
      [&](const Shot& s) {
        std::string png = to_png(s);
        // An empty PNG still reaches the check, as a default Picture.
        return check(png.empty() ? Picture() : load_picture(png),
                     clock_window(sync, s.from, s.to));
      },
      chosen);
}

}  // namespace e2e
