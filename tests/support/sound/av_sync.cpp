// Frames of the recording to the server's clock, and the tracks placed in it.
#include "av_sync.h"

#include <algorithm>

namespace av {

namespace {

const double kFound = 0.9;    // the correlation that places a track
const double kGuessMs = 100;  // a typical offset, where the search is centred

Offset failed(Offset o, const char* why) {
  o.problem = why;
  return o;
}

}  // namespace

Offset measure(const pw::Pcm& rec, const std::vector<Stamp>& stamps, const pw::Pcm& t1,
               const pw::Pcm& t2, const std::vector<pw::Call>& calls, double radius_ms) {
  Offset o;
  std::vector<pw::Call> plays;
  for (const pw::Call& c : calls)
    if (c.play) plays.push_back(c);
  if (plays.size() < 2) return failed(o, "fewer than two play requests logged");
  o.play_ms = plays[1].at;
  auto flip = std::find_if(calls.begin(), calls.end(), [&](const pw::Call& c) {
    return c.flip && c.at >= o.play_ms;
  });
  if (flip == calls.end()) return failed(o, "no flip logged after track 2's request");
  o.flip_ms = flip->at;
  if (stamps.empty()) return failed(o, "no stamped buffers");

  long radius = pw::frames(radius_ms);
  o.m1 = pw::find_track(rec, t1, frame_at(stamps, plays[0].at + kGuessMs), radius);
  if (o.m1.score < kFound) return failed(o, "track 1 not found");
  long guess = frame_at(stamps, o.play_ms + kGuessMs);
  // Track 1 taken out where it has got to by then, as a gap before moves it.
  long lag1 = pw::follow(rec, t1, o.m1.lag, o.m1.lag, guess - radius, pw::frames(50),
                         pw::frames(1))
                  .lag;
  o.m2 = pw::find_track(pw::without(rec, t1, lag1), t2, guess, radius);
  if (o.m2.score < kFound) return failed(o, "track 2 not found");
  o.left_ms = left_at_ms(stamps, o.m2.lag);
  if (o.left_ms < 0) return failed(o, "track 2's first frame is in no stamped buffer");
  return o;
}

}  // namespace av
