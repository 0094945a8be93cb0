// Placing the tracks in a recording and following them through it.
#include "heard.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support.h"

namespace pw {

namespace {

const double kMatched = 0.9;  // a window this alike plays the track as it is
const long kNear = frames(50);
const long kFar = frames(1000);
const int kFarSearches = 10;  // each costs a second or so

long first_sound(const Pcm& p) {
  for (long n = 0; n < p.frames(); ++n)
    if (p.s[2 * n] || p.s[2 * n + 1]) return n;
  return -1;
}

// Too quiet to be placed: under an RMS of 10 per sample.
bool quiet(const Pcm& p, long from, long len) {
  double e = 0;
  for (long n = std::max(0L, from); n < std::min(p.frames(), from + len); ++n)
    e += double(p.s[2 * n]) * p.s[2 * n] + double(p.s[2 * n + 1]) * p.s[2 * n + 1];
  return e < 2 * 100.0 * len;
}

// One well-formed line of the logger's: "WHAT MONOTONIC_MS CLOCK_MS FRAMES".
struct Logged {
  std::string what;
  double at = 0;
  unsigned clock = 0;
  long frames = 0;
};

std::vector<Logged> read_log(const std::string& path) {
  std::vector<Logged> out;
  for (const std::string& l : fx::split_lines(fx::read_file(path))) {
    std::istringstream in(l);
    Logged x;
    if (in >> x.what >> x.at >> x.clock >> x.frames) out.push_back(x);
  }
  return out;
}

}  // namespace

std::vector<Call> read_calls(const std::string& path) {
  std::vector<Call> out;
  for (const Logged& x : read_log(path))
    if (x.what == "play" || x.what == "free" || x.what == "flip")
      out.push_back({x.what == "play", x.what == "flip", x.at, x.clock, x.frames});
  return out;
}

std::string read_driver(const std::string& path) {
  for (const std::string& l : fx::split_lines(fx::read_file(path)))
    if (l.rfind("driver ", 0) == 0) return l.substr(7);
  return "";
}

std::vector<Pass> read_passes(const std::string& path) {
  std::vector<Pass> out;
  for (const Logged& x : read_log(path))
    if (x.what == "mix") out.push_back({x.at, x.frames});
  return out;
}

double fell_behind(const std::vector<Pass>& passes, double from, double to) {
  // Each pass's lateness on the first one's pace; the earliest so far sets
  // the pace, as a mixer ahead of it only fills the buffer.
  double late = 0, least = 0, most = 0;
  const Pass* before = nullptr;
  for (const Pass& p : passes) {
    if (p.at < from || p.at > to) continue;
    if (before) late += p.at - before->at - ms(before->frames);
    least = std::min(least, late);
    most = std::max(most, late - least);
    before = &p;
  }
  return most;
}

Match find_track(const Pcm& rec, const Pcm& track, long guess, long radius) {
  long from = std::max(0L, first_sound(track)), len = frames(100);
  auto score = [&](long lag) {
    return e2e::correlation(rec, from + lag, track, from, len);
  };
  return e2e::best_lag(score, guess - radius, guess + radius, guess);
}

Followed follow(const Pcm& rec, const Pcm& track, long lag, long from, long to,
                long window, long slack) {
  Followed f;
  f.lag = lag;
  int far_searches = 0;
  for (long w = from; w + window <= to; w += window) {
    if (quiet(track, w - f.lag, window)) continue;
    if (e2e::correlation(rec, w, track, w - f.lag, window) >= kMatched) continue;
    // What of the track the window holds, near the lag so far, or far.
    auto search = [&](long radius) {
      auto score = [&](long lag) {
        return e2e::correlation(rec, w, track, w - lag, window);
      };
      return e2e::best_lag(score, f.lag - radius, f.lag + radius, f.lag);
    };
    Match m = search(kNear);
    if (m.score < kMatched && far_searches < kFarSearches) {
      ++far_searches;
      m = search(kFar);
    }
    if (m.score < kMatched) {
      f.lost.push_back(w);
      continue;
    }
    if (std::labs(m.lag - f.lag) > slack) {
      // The windows lost just before it held the jump itself, or its gap.
      for (long before = w - window; !f.lost.empty() && f.lost.back() == before;
           before -= window)
        f.lost.pop_back();
      f.jumps.push_back({w, m.lag - f.lag});
    }
    f.lag = m.lag;
  }
  return f;
}

Pcm without(const Pcm& rec, const Pcm& track, long lag) {
  Pcm out = rec;
  for (long n = std::max(0L, lag); n < std::min(rec.frames(), lag + track.frames()); ++n)
    for (int ch = 0; ch < 2; ++ch) {
      int v = rec.s[2 * n + ch] - track.s[2 * (n - lag) + ch];
      out.s[2 * n + ch] = static_cast<int16_t>(std::clamp(v, -32768, 32767));
    }
  return out;
}

long final_silence(const Pcm& rec) {
  long n = rec.frames();
  while (n > 0 && !rec.s[2 * n - 2] && !rec.s[2 * n - 1]) --n;
  return n;
}

}  // namespace pw
