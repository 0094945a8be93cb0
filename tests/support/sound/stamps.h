// The recording's buffers on the sound server's clock: when each one's first
// frame left the sink, and any recording frame's time from that.
#ifndef SOUND_STAMPS_H
#define SOUND_STAMPS_H

#include <cstdint>
#include <string>
#include <vector>

namespace av {

// The monotonic time at which the first frame of a cycle's buffer leaves the
// sink: the cycle's start `nsec` plus the driver's delay, which its clock
// counts in `num`/`denom` seconds, negative for playback.
int64_t left_sink_ns(uint64_t nsec, int64_t delay, uint32_t num, uint32_t denom);

// One buffer of the recording: its first frame's place in the recording,
// its length, when that frame left the sink and the cycle's length (frames).
struct Stamp {
  long frame = 0, frames = 0;
  int64_t left_ns = 0;
  long quantum = 0;
};
std::vector<Stamp> read_stamps(const std::string& path);
std::string stamp_line(const Stamp& s);  // the line read_stamps reads back

// Monotonic ms at which recording frame n left the sink, from the stamp of
// the buffer that holds it; a negative value when none does.
double left_at_ms(const std::vector<Stamp>& stamps, long n);
// The recording frame that left the sink nearest monotonic ms t.
long frame_at(const std::vector<Stamp>& stamps, double t);

}  // namespace av

#endif
