// The virtual-time runner's scenario: read from the environment before main
// runs, it sets the simulated clock, the input and the costs, and writes a
// trace of every pass to VT_TRACE.
//
//   VT_START=ms          clock at process start (default 0)
//   VT_READ_COST=ms      added after every clock read
//   VT_FRAME_COST=ms     added at every flip: the work of a frame
//   VT_LOAD_COST=ms      added by each track load: slow start-up
//   VT_TIME=s            what time() returns
//   VT_ESC_FROM=n        Escape held down from the n-th poll on (1 = first)
//   VT_EVENTS=n:a,b,...  queued before the n-th poll; a, b: quit, escdown, escup, key
//   VT_REAL_MIXER=1      pass the mixer calls through
//   VT_MODE_ERROR=text   the video mode call fails with this error text ("" too)
//   VT_DUMP=ms,ms,...    save the screen as VT_DUMP_DIR/frame_<ms>.bmp at the
//                        first flip at or after each clock value
//   VT_TRACE=path        one line per flip: "pass N clock T skene S delays D" (D:
//                        sleeps so far); at exit every delay, play and the frees,
//                        and the presentation settings seen by the mode call
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "sim_sdl.h"

extern int skene;
extern SDL_Surface* screen;

namespace {

uint32_t env_num(const char* name, uint32_t fallback) {
  const char* v = std::getenv(name);
  return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 10)) : fallback;
}

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::stringstream in(s);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

SDL_Event parse_event(const std::string& name) {
  if (name == "quit") return sim::quit_event();
  if (name == "escdown") return sim::key_event(SDL_KEYDOWN, SDLK_ESCAPE);
  if (name == "escup") return sim::key_event(SDL_KEYUP, SDLK_ESCAPE);
  return sim::key_event(SDL_KEYDOWN, SDLK_SPACE);
}

struct Scenario {
  FILE* trace = nullptr;
  std::vector<uint32_t> dumps;
  std::string dump_dir;
  uint32_t frame_cost = 0;

  Scenario() {
    sim::State& s = sim::st();
    s.now = env_num("VT_START", 0);
    s.read_cost = env_num("VT_READ_COST", 0);
    s.load_cost = env_num("VT_LOAD_COST", 0);
    frame_cost = env_num("VT_FRAME_COST", 0);
    s.real_mixer = env_num("VT_REAL_MIXER", 0) != 0;
    s.mode_error = std::getenv("VT_MODE_ERROR");
    if (std::getenv("VT_TIME")) {
      s.fixed_time = true;
      s.time_value = env_num("VT_TIME", 0);
    }
    if (const char* t = std::getenv("VT_TRACE")) trace = std::fopen(t, "w");
    if (const char* d = std::getenv("VT_DUMP"))
      for (const std::string& ms : split(d, ',')) dumps.push_back(std::stoul(ms));
    if (const char* d = std::getenv("VT_DUMP_DIR")) dump_dir = d;
    s.on_poll = [this] { on_poll(); };
    s.on_flip = [this] { on_flip(); };
  }

  ~Scenario() {
    if (!trace) return;
    sim::State& s = sim::st();
    for (uint32_t d : s.delays) std::fprintf(trace, "delay %u\n", d);
    for (const sim::Play& p : s.plays)
      std::fprintf(trace, "play %d clock %u\n", p.chunk ? 1 : 0, p.clock);
    std::fprintf(trace, "frees %zu\n", s.freed.size());
    for (const auto& kv : s.mode_settings)
      std::fprintf(trace, "setting %s %s\n", kv.first.c_str(), kv.second.c_str());
    std::fclose(trace);
  }

  void on_poll() {
    sim::State& s = sim::st();
    uint32_t esc_from = env_num("VT_ESC_FROM", 0);
    if (esc_from && static_cast<uint32_t>(s.polls) >= esc_from) s.keys[SDLK_ESCAPE] = 1;
    if (const char* e = std::getenv("VT_EVENTS")) {
      std::vector<std::string> at = split(e, ':');
      if (at.size() == 2 && std::stoi(at[0]) == s.polls)
        for (const std::string& name : split(at[1], ','))
          s.events.push_back(parse_event(name));
    }
  }

  void on_flip() {
    sim::State& s = sim::st();
    if (trace)
      std::fprintf(trace, "pass %d clock %u skene %d delays %zu\n", s.flips, s.now, skene,
                   s.delays.size());
    while (!dumps.empty() && s.now >= dumps.front()) {
      std::string path = dump_dir + "/frame_" + std::to_string(dumps.front()) + ".bmp";
      SDL_SaveBMP(screen, path.c_str());
      dumps.erase(dumps.begin());
    }
    s.now += frame_cost;
  }
};

Scenario scenario;

}  // namespace
