// Reading the page's recording and bringing it to the tracks' rate.
#include "capture.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace web {

namespace {

const long kRate = 44100;

// Rounds to the nearest frame; from_rate must not be zero. At 48000, frame 480 becomes 441.
long at_rate(long frame, long from_rate) {
  return std::lround(static_cast<double>(frame) * kRate / from_rate);
}

}  // namespace

e2e::Pcm resample(const e2e::Pcm& in, long from_rate, long to_rate) {
  if (from_rate == to_rate) return in;
  e2e::Pcm out;
  // Multiplying before dividing keeps the ratio's fraction; the length itself rounds down.
  long n = in.frames() * to_rate / from_rate;
  out.s.resize(2 * static_cast<size_t>(n));
  for (long k = 0; k < n; ++k) {
    // Going from 22050 to 44100, k = 3 gives x = 1.5, so the output lies halfway between input
    // frames 1 and 2.
    double x = static_cast<double>(k) * from_rate / to_rate;
    long i = static_cast<long>(x);
    double f = x - i;
    for (int ch = 0; ch < 2; ++ch) {
      double a = in.s[2 * i + ch];
      // The last input frame has no successor, so its own value is held.
      double b = i + 1 < in.frames() ? in.s[2 * (i + 1) + ch] : a;
      out.s[2 * k + ch] = static_cast<int16_t>(std::lround(a + (b - a) * f));
    }
  }
  return out;
}

Capture read_capture(const std::string& dir) {
  Capture c;
  long first = 0;
  std::ifstream info(dir + "/capture.txt");
  // The rate divides everything below, so a zero or negative one must stop here.
  if (!(info >> c.rate >> first) || c.rate <= 0) {
    c.problem = "no recording of the page's sound (capture.txt)";
    return c;
  }
  c.pcm = resample(e2e::read_pcm(dir + "/capture.raw"), c.rate, kRate);
  if (c.pcm.frames() == 0) c.problem = "the recording of the page's sound is empty";
  std::ifstream calls(dir + "/sound-calls.txt");
  std::string what;
  for (SourceCall s; calls >> s.clock >> what >> s.frame;) {
    s.start = what == "start";
    // Counted from the recording's first frame, so it indexes pcm: with first 4800 at 48000, frame
    // 52800 becomes 44100.
    s.frame = at_rate(s.frame - first, c.rate);
    c.calls.push_back(s);
  }
  std::ifstream ticks(dir + "/sound-ticks.txt");
  std::string state;
  for (Tick t; ticks >> t.clock >> what >> state >> t.frame;) {
    t.drawn = what == "drawn";
    t.running = state == "running";
    t.frame = at_rate(t.frame - first, c.rate);
    c.ticks.push_back(t);
  }
  return c;
}

}  // namespace web
