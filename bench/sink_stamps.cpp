// Records the sound server's sink "rec" from its monitor as raw 16-bit stereo
// at 44.1 kHz and stamps each buffer with the server's own clock: the cycle
// that carried it and the driver's delay give the monotonic time its first
// frame left the sink. Both files are written when it is stopped (SIGTERM or
// SIGINT); READY is made once the stream flows.
// Usage: sink_stamps OUT.raw OUT.stamps READY [SECONDS]
#include <pipewire/pipewire.h>
#include <signal.h>
#include <spa/param/audio/format-utils.h>
#include <spa/pod/builder.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "stamps.h"

namespace {

const uint32_t kRate = 44100, kChannels = 2, kFrameBytes = 4;

// Filled on the server's real-time thread only: room made beforehand.
struct Recorder {
  pw_main_loop* loop = nullptr;
  pw_stream* stream = nullptr;
  spa_io_position* position = nullptr;
  std::vector<char> pcm;
  size_t used = 0;
  std::vector<av::Stamp> stamps;
  size_t stamp_count = 0;
  long lost = 0;  // frames of cycles that came and went without a buffer
  uint64_t next_position = 0;
  const char* ready = nullptr;
  bool overflow = false;
  // What the stamps rest on: the driver's clock, its largest delay, and how
  // late after a cycle's start its buffer reached us (monotonic), at most.
  char clock[64] = "";
  int64_t max_delay = 0, max_wake_ns = 0;
};

int64_t monotonic_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

void on_io_changed(void* data, uint32_t id, void* area, uint32_t size) {
  auto* r = static_cast<Recorder*>(data);
  if (id == SPA_IO_Position)
    r->position =
        size >= sizeof(spa_io_position) ? static_cast<spa_io_position*>(area) : nullptr;
}

void stamp(Recorder& r, long frames) {
  if (!r.position || r.stamp_count == r.stamps.size()) return;
  const spa_io_clock& c = r.position->clock;
  if (r.next_position && c.position > r.next_position)
    r.lost += static_cast<long>(c.position - r.next_position);
  r.next_position = c.position + c.duration;
  av::Stamp& s = r.stamps[r.stamp_count++];
  s.frame = static_cast<long>(r.used / kFrameBytes);
  s.frames = frames;
  s.left_ns = av::left_sink_ns(c.nsec, c.delay, c.rate.num, c.rate.denom);
  s.quantum = static_cast<long>(c.duration);
  if (!r.clock[0]) std::memcpy(r.clock, c.name, sizeof r.clock - 1);
  r.max_delay = std::max(r.max_delay, c.delay < 0 ? -c.delay : c.delay);
  r.max_wake_ns = std::max(r.max_wake_ns, monotonic_ns() - static_cast<int64_t>(c.nsec));
}

void on_process(void* data) {
  auto* r = static_cast<Recorder*>(data);
  pw_buffer* b = pw_stream_dequeue_buffer(r->stream);
  if (!b) return;
  spa_data& d = b->buffer->datas[0];
  if (d.data && d.chunk) {
    uint32_t offset = std::min(d.chunk->offset, d.maxsize);
    uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
    size -= size % kFrameBytes;
    if (r->used + size > r->pcm.size()) {
      r->overflow = true;
    } else if (size > 0) {
      stamp(*r, size / kFrameBytes);
      std::memcpy(r->pcm.data() + r->used, static_cast<char*>(d.data) + offset, size);
      r->used += size;
    }
  }
  pw_stream_queue_buffer(r->stream, b);
}

void on_state_changed(void* data, pw_stream_state, pw_stream_state state,
                      const char* error) {
  auto* r = static_cast<Recorder*>(data);
  if (state == PW_STREAM_STATE_STREAMING && r->ready) {
    std::ofstream(r->ready).put('\n');
    r->ready = nullptr;
  }
  if (state == PW_STREAM_STATE_ERROR) {
    std::fprintf(stderr, "sink_stamps: stream error: %s\n", error ? error : "?");
    pw_main_loop_quit(r->loop);
  }
}

void on_signal(void* data, int) {
  pw_main_loop_quit(static_cast<Recorder*>(data)->loop);
}

pw_stream_events stream_events() {
  pw_stream_events e{};
  e.version = PW_VERSION_STREAM_EVENTS;
  e.state_changed = on_state_changed;
  e.io_changed = on_io_changed;
  e.process = on_process;
  return e;
}

// A capture stream on the sink's monitor, in the recording's own format.
bool connect(Recorder& r, const pw_stream_events& events) {
  pw_properties* props = pw_properties_new(
      PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
      "Production", PW_KEY_TARGET_OBJECT, "rec", PW_KEY_STREAM_CAPTURE_SINK, "true",
      PW_KEY_NODE_NAME, "sink_stamps", nullptr);
  r.stream = pw_stream_new_simple(pw_main_loop_get_loop(r.loop), "sink_stamps", props,
                                  &events, &r);
  if (!r.stream) return false;
  uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  spa_audio_info_raw info{};
  info.format = SPA_AUDIO_FORMAT_S16_LE;
  info.rate = kRate;
  info.channels = kChannels;
  info.position[0] = SPA_AUDIO_CHANNEL_FL;
  info.position[1] = SPA_AUDIO_CHANNEL_FR;
  const spa_pod* params[1] = {
      spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
  auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT |
                                            PW_STREAM_FLAG_MAP_BUFFERS |
                                            PW_STREAM_FLAG_RT_PROCESS);
  return pw_stream_connect(r.stream, PW_DIRECTION_INPUT, PW_ID_ANY, flags, params, 1) ==
         0;
}

bool write_out(const Recorder& r, const char* raw, const char* stamps) {
  std::ofstream pcm(raw, std::ios::binary);
  pcm.write(r.pcm.data(), static_cast<std::streamsize>(r.used));
  std::ofstream st(stamps);
  for (size_t i = 0; i < r.stamp_count; ++i) st << av::stamp_line(r.stamps[i]);
  st << "# lost " << r.lost << "\n# clock " << r.clock << " max_delay " << r.max_delay
     << " max_wake_us " << r.max_wake_ns / 1000 << "\n";
  return pcm.good() && st.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: sink_stamps OUT.raw OUT.stamps READY [SECONDS]\n");
    return 2;
  }
  long seconds = argc > 4 ? std::atol(argv[4]) : 120;
  pw_init(&argc, &argv);
  Recorder r;
  r.ready = argv[3];
  r.pcm.resize(static_cast<size_t>(seconds) * kRate * kFrameBytes);
  r.stamps.resize(static_cast<size_t>(seconds) * kRate / 32);  // quanta of 32 frames up
  r.loop = pw_main_loop_new(nullptr);
  pw_loop_add_signal(pw_main_loop_get_loop(r.loop), SIGTERM, on_signal, &r);
  pw_loop_add_signal(pw_main_loop_get_loop(r.loop), SIGINT, on_signal, &r);
  pw_stream_events events = stream_events();
  if (!connect(r, events)) {
    std::fprintf(stderr, "sink_stamps: pw_stream_connect failed\n");
    return 1;
  }
  pw_main_loop_run(r.loop);
  pw_stream_destroy(r.stream);
  pw_main_loop_destroy(r.loop);
  pw_deinit();
  if (r.overflow)
    std::fprintf(stderr, "sink_stamps: more than %ld s, the rest left out\n", seconds);
  if (!write_out(r, argv[1], argv[2])) {
    std::fprintf(stderr, "sink_stamps: cannot write %s or %s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
