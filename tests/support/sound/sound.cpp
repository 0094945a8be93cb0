// Finding the two tracks in the recorded mix and timing where they start and
// stop against the demo clock.
#include "sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "harness.h"

namespace e2e {

namespace {

const long kRate = 44100;
// The mixer's buffer, and over the later libraries one more that their audio
// stream may hold: what can still carry a track after a request.
const long kBuffer = 2 * 1024;

int sample(const Pcm& p, long n, int ch) {
  return n < 0 || n >= p.frames() ? 0 : p.s[2 * n + ch];
}

long first_sound(const Pcm& p, long from = 0) {
  for (long n = std::max(0L, from); n < p.frames(); ++n)
    if (p.s[2 * n] || p.s[2 * n + 1]) return n;
  return -1;
}

// The mixer adds the playing chunks at full volume and clips.
struct Mix {
  const Pcm &t1, &t2;
  long o1, o2;  // capture frames at which each track's first frame plays
  int at(long n, int ch) const {
    int v = sample(t1, n - o1, ch) + sample(t2, n - o2, ch);
    return std::clamp(v, -32768, 32767);
  }
  bool matches(const Pcm& cap, long n) const {
    return cap.s[2 * n] == at(n, 0) && cap.s[2 * n + 1] == at(n, 1);
  }
};

// When frame n of the capture reached the file, in ms since the launch.
double written_at(const Timeline& t, long n) {
  long bytes = (n + 1) * 4;
  for (const auto& e : t.written)
    if (e.second >= bytes) return e.first;
  return -1;
}

// Frames in the capture at the last size seen before `wall`, and at the
// first seen after it: the buffers mixed before a request at `wall` are all
// in the second, and none mixed after it is in the first. A late look only
// widens the span.
long frames_before(const Timeline& t, double wall) {
  long bytes = 0;
  for (const auto& e : t.written)
    if (e.first < wall) bytes = std::max(bytes, e.second);
  return bytes / 4;
}
long frames_after(const Timeline& t, double wall) {
  for (const auto& e : t.written)
    if (e.first >= wall) return e.second / 4;
  return t.written.empty() ? 0 : t.written.back().second / 4;
}

std::string clock_at(const Timeline& t, double wall) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "clock %.0f..%.0f ms", wall - t.sync.hi,
                wall - t.sync.lo);
  return buf;
}

std::string frame_text(const Timeline& t, long n) {
  return "frame " + std::to_string(n) + " (" + clock_at(t, written_at(t, n)) + ")";
}

}  // namespace

Pcm read_pcm(const std::string& raw_path) {
  std::string bytes = fx::read_file(raw_path);
  Pcm p;
  p.s.resize(bytes.size() / 4 * 2);
  for (size_t i = 0; i < p.s.size(); ++i)
    p.s[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                  static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return p;
}

Pcm decode_ogg(const std::string& ogg, const std::string& raw_out) {
  command({"oggdec", "-Q", "-R", "-o", raw_out, ogg});
  return read_pcm(raw_out);
}

double correlation(const Pcm& a, long a_from, const Pcm& b, long b_from, long len) {
  double ab = 0, aa = 0, bb = 0;
  for (long k = 0; k < len; ++k)
    for (int ch = 0; ch < 2; ++ch) {
      double x = sample(a, a_from + k, ch), y = sample(b, b_from + k, ch);
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

Match best_lag(const std::function<double(long)>& score, long lo, long hi, long near) {
  std::vector<double> s(static_cast<size_t>(std::max(0L, hi - lo + 1)));
  double top = 0;
  for (long lag = lo; lag <= hi; ++lag) top = std::max(top, s[lag - lo] = score(lag));
  Match best{near, 0};
  for (long lag = lo; lag <= hi; ++lag) {
    bool closer = best.score == 0 || std::labs(lag - near) < std::labs(best.lag - near);
    if (s[lag - lo] > 0 && s[lag - lo] >= top - 0.01 && closer) best = {lag, s[lag - lo]};
  }
  return best;
}

std::vector<std::string> check_sound(const Pcm& cap, const Pcm& t1, const Pcm& t2,
                                     const Timeline& t) {
  std::vector<std::string> bad;
  long heard = first_sound(cap), lead1 = first_sound(t1), lead2 = first_sound(t2);
  if (heard < 0 || lead1 < 0 || lead2 < 0)
    return {"the capture or a decoded track is silent"};
  Mix mix{t1, t2, heard - lead1, cap.frames()};
  if (mix.o1 < 0) return {"the capture begins with sound that is not the first track"};
  double start1 = written_at(t, mix.o1) - t.sync.lo;
  if (start1 > 1000)
    bad.push_back("the first track starts at " + frame_text(t, mix.o1) +
                  ", not in the first second");

  // The first track alone, sample for sample, until the second one joins.
  long n = heard;
  while (n < cap.frames() && mix.matches(cap, n)) ++n;
  if (n == cap.frames()) return {"the second track never joins the first"};
  mix.o2 = n - lead2;
  // The buffer being mixed at the request may be one more than was written.
  long lo2 = frames_before(t, t.asked2_at), hi2 = frames_after(t, t.asked2_at) + kBuffer;
  if (mix.o2 < lo2 || mix.o2 >= hi2)
    bad.push_back("the second track joins at " + frame_text(t, mix.o2) +
                  "; asked for when the capture held " + std::to_string(lo2) + ".." +
                  std::to_string(hi2 - kBuffer) + " frames");

  // Both together, sample for sample, until they are stopped.
  long both = n;
  while (n < cap.frames() && mix.matches(cap, n)) ++n;
  if (n - both < kRate) {
    bad.push_back("from " + frame_text(t, both) +
                  " the capture is not the two tracks mixed: it differs at frame " +
                  std::to_string(n));
    return bad;
  }
  // They stop with the release, unless they have ended by then.
  long stop = n, late = frames_after(t, t.released_at) + kBuffer;
  auto music_between = [&](long from, long to) {
    for (long k = from; k < to; ++k)
      if (mix.at(k, 0) || mix.at(k, 1)) return true;
    return false;
  };
  if (stop > late && music_between(late, stop))
    bad.push_back("the music plays on after its release at " +
                  frame_text(t, late - kBuffer) + ", until " +
                  (stop < cap.frames() ? frame_text(t, stop) : "the recording ends"));
  if (stop < frames_before(t, t.released_at) && music_between(stop, stop + kRate / 10))
    bad.push_back("the music stops at " + frame_text(t, stop) + ", before its release");
  long after = first_sound(cap, stop);
  if (after >= 0)
    bad.push_back("sound at " + frame_text(t, after) + " after the music stopped at " +
                  frame_text(t, stop));
  double end = t.written.empty() ? 0 : t.written.back().first;
  if (end - t.sync.hi < 49000)
    bad.push_back("the capture ends at " + clock_at(t, end) +
                  ", before the closing scene ends");
  return bad;
}

}  // namespace e2e
