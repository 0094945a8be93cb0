// The page's sound as drive.js recorded it from the audio graph: the mix on
// its way to the speakers, at the context's rate, and the buffer sources'
// starts and stops, each with the context's frame and the demo clock.
#ifndef WEB_CAPTURE_H
#define WEB_CAPTURE_H

#include <string>
#include <vector>

#include "sound.h"

namespace web {

// A start or stop of a buffer source: the demo clock then (ms) and the
// recording's frame at 44.1 kHz that the context had reached.
struct SourceCall {
  bool start = false;
  double clock = 0;
  long frame = 0;
};

// The context's state and the recording's frame it had reached at a demo
// clock reading: every 50 ms, and at the program's first drawing.
struct Tick {
  double clock = 0;
  bool drawn = false;  // the first drawing, not a timer's reading
  bool running = false;
  long frame = 0;
};

struct Capture {
  std::string problem;  // why there is nothing to check, or ""
  long rate = 0;        // the context's
  e2e::Pcm pcm;         // at 44.1 kHz, from the context's frame `first` on
  std::vector<SourceCall> calls;
  std::vector<Tick> ticks;
};

// capture.raw (16-bit stereo at the context's rate), capture.txt ("rate, tab,
// first frame"), sound-calls.txt ("clock, tab, start|stop frame") and
// sound-ticks.txt ("clock, tab, tick|drawn state frame") of dir.
Capture read_capture(const std::string& dir);

// Linear interpolation from one rate to another; the same when they agree.
e2e::Pcm resample(const e2e::Pcm& in, long from_rate, long to_rate);

}  // namespace web

#endif
