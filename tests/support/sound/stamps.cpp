// Recording frames to the server's clock, by the stamp of the buffer that
// holds each.
#include "stamps.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace av {

namespace {

const double kRate = 44100;

// Needs the stamps in ascending order of frame: it takes the last one starting at or before n, and
// gives null when n precedes them all or falls in a gap between buffers.
const Stamp* holding(const std::vector<Stamp>& stamps, long n) {
  auto it = std::upper_bound(stamps.begin(), stamps.end(), n,
                             [](long v, const Stamp& s) { return v < s.frame; });
  if (it == stamps.begin()) return nullptr;
  --it;
  return n < it->frame + it->frames ? &*it : nullptr;
}

}  // namespace

int64_t left_sink_ns(uint64_t nsec, int64_t delay, uint32_t num, uint32_t denom) {
  if (denom == 0) return static_cast<int64_t>(nsec);
  // Multiplying before dividing keeps the precision: a delay of -1024 at 1/48000 adds 21333333 ns
  // to the cycle's start.
  return static_cast<int64_t>(nsec) - delay * 1000000000 * num / denom;
}

std::vector<Stamp> read_stamps(const std::string& path) {
  std::vector<Stamp> out;
  std::ifstream in(path);
  std::string l;
  while (std::getline(in, l)) {
    std::istringstream line(l);
    Stamp s;
    // A line without four readable numbers is skipped.
    if (line >> s.frame >> s.frames >> s.left_ns >> s.quantum) out.push_back(s);
  }
  return out;
}

std::string stamp_line(const Stamp& s) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%ld %ld %" PRId64 " %ld\n", s.frame, s.frames,
                s.left_ns, s.quantum);
  return buf;
}

double left_at_ms(const std::vector<Stamp>& stamps, long n) {
  const Stamp* s = holding(stamps, n);
  if (!s) return -1;
  return s->left_ns / 1e6 + (n - s->frame) * 1000.0 / kRate;
}

long frame_at(const std::vector<Stamp>& stamps, double t) {
  long best = 0;
  double gap = -1;
  for (const Stamp& s : stamps) {
    // Held inside the buffer, so a time before it gives its first frame and one after it its last;
    // 5.01 ms in is 220.9 frames, cut to 220.
    long n = s.frame + std::clamp(static_cast<long>((t - s.left_ns / 1e6) * kRate / 1000),
                                  0L, s.frames - 1);
    double d = std::abs(left_at_ms(stamps, n) - t);
    // On a tie the earlier stamp stays; with no stamps the result is 0.
    if (gap < 0 || d < gap) {
      best = n;
      gap = d;
    }
  }
  return best;
}

}  // namespace av
