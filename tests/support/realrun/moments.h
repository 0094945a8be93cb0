// Judging a moment of a run by its screenshots and the demo clock.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frames.h"
#include "harness.h"
#include "output.h"

namespace e2e {

// The screenshots of moment `name` judged by `check`, each with the demo
// clock's window at its taking: "" when one passes (*chosen then names it),
// else why none did.
using MomentCheck = std::function<std::string(const Picture&, Window)>;
std::string check_moment(const std::map<std::string, std::vector<Shot>>& shots,
                         const Sync& sync, const std::string& name,
                         const MomentCheck& check, const Shot** chosen = nullptr);

// The closing scene's moments, closing, stone1 and stone2, each judged by
// check_closing, and the gravestone's switch at 46 s bracketed: stone1 from a
// clock window wholly before it (its latest such shot, the nearest to the
// switch), stone2 from one wholly after. A window reaching across the switch
// proves neither side. Every failure, one a moment.
std::vector<std::string> check_closing_moments(
    const std::map<std::string, std::vector<Shot>>& shots, const Sync& sync,
    const Assets& a);

// Waits until the demo clock has reached moment p, for a later moment first
// for the reveal's seconds (40 s at most since the launch): "" then, else why
// not, the demo's end or no reveal, with the output so far.
std::string moment_missed(Demo& d, const Planned& p);

}  // namespace e2e
