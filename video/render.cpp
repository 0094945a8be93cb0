// The offline renderer's side of the simulated SDL: the demo's own main runs on the
// simulated clock as on an idle machine (every pass exactly 40 ms), every
// flipped frame goes to one pipe as raw 640x480 BGR0 and, for each frame,
// 1764 stereo samples of the mixer's own mix (40 ms at 44.1 kHz) to another.
//
//   VIDEO_FRAMES=path  where the frames are written (a named pipe)
//   VIDEO_SOUND=path   where the sound is written, s16le stereo (a named pipe)
//
// The mixer mixes for real: its audio device is this file's. SDL_mixer opens
// the device from its shared library, out of reach of --wrap, so the device
// calls are defined here and the executable's definitions take precedence.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "sim_sdl.h"

extern SDL_Surface* screen;

namespace {

const int kSamplesPerFrame = 44100 / 25;
const int kBytesPerSample = 4;  // stereo, 16-bit

// What the mixer asked of its device: its callback is the mix.
struct Device {
  void (*callback)(void*, Uint8*, int) = nullptr;
  void* userdata = nullptr;
} device;

[[noreturn]] void fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "\nvideo_render: %s: %s\n", what.c_str(), why.c_str());
  std::fflush(stderr);
  _exit(1);
}

const char* need_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) fail(name, "not set");
  return v;
}

void write_all(int fd, const char* data, size_t n, const std::string& what) {
  while (n > 0) {
    ssize_t w = write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail("writing " + what, std::strerror(errno));
    data += w;
    n -= static_cast<size_t>(w);
  }
}

int open_for_writing(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) fail("opening " + path, std::strerror(errno));
  return fd;
}

// Each pipe is fed by a thread of its own from a queue, so that the demo
// never waits on the encoder's order of reading: ffmpeg opens and probes one
// input before the other, and may want sound ahead of frames or frames ahead
// of sound. Frames are held up to a bound, sound (7 KB a frame) always.
class PipeWriter {
 public:
  PipeWriter(std::string path, size_t max_blocks)
      : path_(std::move(path)), max_blocks_(max_blocks) {
    thread_ = std::thread([this] { run(); });
  }

  void push(std::string block) {
    std::unique_lock<std::mutex> lock(mutex_);
    room_.wait(lock, [this] { return queue_.size() < max_blocks_; });
    queue_.push_back(std::move(block));
    ready_.notify_one();
  }

  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
      ready_.notify_one();
    }
    thread_.join();
  }

 private:
  void run() {
    int fd = open_for_writing(path_);
    for (;;) {
      std::string block;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [this] { return done_ || !queue_.empty(); });
        if (queue_.empty()) break;
        block.swap(queue_.front());
        queue_.pop_front();
        room_.notify_one();
      }
      write_all(fd, block.data(), block.size(), path_);
    }
    close(fd);
  }

  std::string path_;
  size_t max_blocks_;
  std::deque<std::string> queue_;
  bool done_ = false;
  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::thread thread_;
};

struct Render {
  PipeWriter* frames = nullptr;
  PipeWriter* sound = nullptr;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  Render() {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is reported, not fatal
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    sim::State& s = sim::st();
    s.real_mixer = true;
    s.fixed_time = true;  // the noise seed: the same video on every render
    s.time_value = VIDEO_SEED_TIME;
    frames = new PipeWriter(need_env("VIDEO_FRAMES"), 50);
    sound = new PipeWriter(need_env("VIDEO_SOUND"), SIZE_MAX);
    s.on_flip = [this] { on_flip(); };
  }

  ~Render() {
    frames->finish();
    sound->finish();
    progress(true);
    std::fprintf(stderr, "\n");
  }

  void on_flip() {
    mix_block();
    write_frame();
    progress(false);
  }

  void write_frame() {
    const size_t row = static_cast<size_t>(screen->w) * 4;
    std::string frame(row * screen->h, '\0');
    const char* pixels = static_cast<const char*>(screen->pixels);
    for (int y = 0; y < screen->h; ++y)
      std::memcpy(&frame[y * row], pixels + y * screen->pitch, row);
    frames->push(std::move(frame));
  }

  // The channels this frame started play from the block's first sample: the
  // sample of the frame's own clock reading.
  void mix_block() {
    std::string block(kSamplesPerFrame * kBytesPerSample, '\0');  // silence
    if (device.callback)
      device.callback(device.userdata, reinterpret_cast<Uint8*>(&block[0]),
                      static_cast<int>(block.size()));
    sound->push(std::move(block));
  }

  void progress(bool last) {
    int n = sim::st().flips;
    if (!last && n % 25 != 0) return;
    double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "\rvideo: %d frames, %.1f s of the demo in %.1f s", n, n / 25.0,
                 wall);
  }
};

Render render;

}  // namespace

extern "C" {

int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
  device.callback = desired->callback;
  device.userdata = desired->userdata;
  if (obtained) {
    *obtained = *desired;
    obtained->silence = 0;
    obtained->size = static_cast<Uint32>(desired->samples) * desired->channels * 2;
  }
  return 0;
}

// The mix runs on the demo's own thread, so there is nothing to pause or lock.
void SDL_PauseAudio(int) {}
void SDL_LockAudio(void) {}
void SDL_UnlockAudio(void) {}
void SDL_CloseAudio(void) {
  device = Device();
}

}  // extern "C"
