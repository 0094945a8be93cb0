// The audio-video offset on a PipeWire server of its own: the demo plays
// through the audio driver named (a pulse one through pipewire-pulse, or
// SDL's pipewire one) into a null sink, sink_stamps records the sink with
// the server's timing, and track 2's first sample leaving the sink is timed
// against the flip after its play request (logged by play_log.so). Prints
// "key value" lines for run-bench.sh; each run on stderr.
// Usage: av_offset [--driver NAME ("default": the library's own)] [--runs N]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "av_sync.h"
#include "harness.h"
#include "server.h"
#include "sound.h"

namespace {

const char* kRecorder = AV_SINK_STAMPS;
const double kAfterMs = 1500;  // recorded after track 2's flip: its start and more

struct Run {
  av::Offset offset;
  long quantum = 0, lost = 0;
  double pulse_buffer_ms = 0;
  std::string clock;
  bool no_server = false;  // the server or the recorder never started
};

bool wait_for(const std::function<bool()>& done, double ms) {
  for (double t = 0; t < ms; t += 50) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

// The flip after track 2's request, once logged.
bool track2_flipped(const std::string& log) {
  int plays = 0;
  for (const pw::Call& c : pw::read_calls(log)) {
    plays += c.play;
    if (plays >= 2 && c.flip) return true;
  }
  return false;
}

// The demo until kAfterMs past track 2's flip, then asked to quit.
std::string play(pw::SoundServer& server, const fx::TempDir& dir,
                 const std::string& driver) {
  pw::Launch l = pw::demo_launch(server, dir, driver);
  e2e::Demo d(l.argv, l.cwd, l.env);
  bool flipped = d.wait_lines(
      [&](const std::vector<e2e::Line>&) { return track2_flipped(l.log); }, 60000);
  if (flipped) {
    // The server's own account of the demo's stream while track 2 plays.
    e2e::command({"sh", "-c", "pactl list sink-inputs > " + dir / "inputs.txt"},
                 server.env());
    d.sleep_until(d.now() + kAfterMs);
  }
  d.signal(SIGTERM);
  d.wait_exit(d.now() + 5000);
  return flipped ? "" : "the demo never started track 2:\n" + d.err();
}

Run failed(Run r, const std::string& why) {
  r.offset.problem = why;
  return r;
}

// The target length that the server gave the pulse stream it listed (its
// pulse.attr.tlength, in 16-bit stereo bytes), in ms; the largest if several.
double pulse_buffer_ms(const std::string& listing) {
  double most = 0, bytes = 0;
  for (const std::string& l : fx::split_lines(fx::read_file(listing)))
    if (std::sscanf(l.c_str(), " pulse.attr.tlength = \"%lf\"", &bytes) == 1)
      most = std::max(most, bytes);
  return most / 4 / 44.1;
}

// The recorder's own notes: frames it lost, and the clock its stamps rest on.
long lost_frames(const std::string& stamps, std::string& clock) {
  long lost = 0;
  for (const std::string& l : fx::split_lines(fx::read_file(stamps))) {
    std::sscanf(l.c_str(), "# lost %ld", &lost);
    if (l.rfind("# clock ", 0) == 0) clock = l.substr(8);
  }
  return lost;
}

Run one_run(const std::string& driver, const pw::Pcm& t1, const pw::Pcm& t2) {
  Run r;
  pw::SoundServer server;
  r.no_server = true;
  if (!server.problem().empty()) return failed(r, server.problem());
  fx::TempDir dir;
  std::string raw = dir / "rec.raw", stamps = dir / "rec.stamps", ready = dir / "ready";
  pid_t rec = server.start_client(e2e::raised({kRecorder, raw, stamps, ready, "90"}),
                                  dir / "rec.out");
  if (rec < 0 || !wait_for([&] { return std::filesystem::exists(ready); }, 5000))
    return failed(r, "sink_stamps did not start:\n" + server.logs());
  r.no_server = false;
  std::string why = play(server, dir, driver);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(rec, SIGTERM);
  waitpid(rec, nullptr, 0);
  if (!why.empty()) return failed(r, why);
  std::vector<av::Stamp> st = av::read_stamps(stamps);
  r.offset =
      av::measure(e2e::read_pcm(raw), st, t1, t2, pw::read_calls(dir / "calls.log"));
  std::vector<long> q;
  for (const av::Stamp& s : st) q.push_back(s.quantum);
  if (!q.empty()) {
    std::nth_element(q.begin(), q.begin() + q.size() / 2, q.end());
    r.quantum = q[q.size() / 2];
  }
  r.lost = lost_frames(stamps, r.clock);
  r.pulse_buffer_ms = pulse_buffer_ms(dir / "inputs.txt");
  if (!r.offset.problem.empty()) r.offset.problem += "\n" + server.logs();
  return r;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string driver = "pulse";
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--driver")) driver = argv[i + 1];
    if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  fx::TempDir dir;
  pw::Pcm t1 = e2e::decode_ogg(e2e::run_dir() + "/data/pilvikuja.ogg", dir / "t1.raw");
  pw::Pcm t2 =
      e2e::decode_ogg(e2e::run_dir() + "/data/viking_rastuvo.ogg", dir / "t2.raw");
  std::vector<double> offsets, to_flip, buffers;
  long quantum = 0, lost = 0;
  for (int i = 0; i < runs; ++i) {
    Run r = one_run(driver, t1, t2);
    // A server that did not come up on a busy machine is asked for once more.
    if (r.no_server) r = one_run(driver, t1, t2);
    if (!r.offset.problem.empty()) {
      std::fprintf(stderr, "av_offset: run %d: %s\n", i + 1, r.offset.problem.c_str());
      return 1;
    }
    std::fprintf(
        stderr,
        "av_offset: run %d: %.1f ms (request to flip %.1f ms, track 2 at %.3f, "
        "pulse buffer %.1f ms, quantum %ld, %ld frames lost by the recorder; clock %s)\n",
        i + 1, r.offset.ms(), r.offset.flip_ms - r.offset.play_ms, r.offset.m2.score,
        r.pulse_buffer_ms, r.quantum, r.lost, r.clock.c_str());
    offsets.push_back(r.offset.ms());
    to_flip.push_back(r.offset.flip_ms - r.offset.play_ms);
    buffers.push_back(r.pulse_buffer_ms);
    quantum = std::max(quantum, r.quantum);
    lost += r.lost;
  }
  std::printf("av_runs %zu\n", offsets.size());
  std::printf("av_offset_ms_median %.2f\n", median(offsets));
  std::printf("av_offset_ms_min %.2f\n",
              *std::min_element(offsets.begin(), offsets.end()));
  std::printf("av_offset_ms_max %.2f\n",
              *std::max_element(offsets.begin(), offsets.end()));
  std::printf("av_request_to_flip_ms_median %.2f\n", median(to_flip));
  std::printf("av_pulse_buffer_ms_median %.2f\n", median(buffers));
  std::printf("av_quantum %ld\n", quantum);
  std::printf("av_lost %ld\n", lost);
  return 0;
}
