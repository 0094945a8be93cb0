// The simulated SDL: link-time stand-ins (GNU ld --wrap) for the SDL and C
// calls that a test, the offline render or a benchmark must control: the
// clock, sleeping, input, the flip, the mixer and the video mode's failure.
#ifndef SIM_SDL_H
#define SIM_SDL_H

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "SDL.h"
#include "SDL_mixer.h"

namespace sim {

struct Play {
  Mix_Chunk* chunk;
  uint32_t clock;  // the simulated clock when the play call came
  int channel, loops, ticks;
};

struct State {
  uint32_t now = 0;               // the simulated clock
  uint32_t read_cost = 0;         // added after every SDL_GetTicks read
  std::deque<uint32_t> readings;  // returned first, one per read, before `now`
  std::vector<uint32_t> delays;   // every SDL_Delay argument
  std::deque<SDL_Event> events;   // what SDL_PollEvent hands out
  Uint8 keys[SDLK_LAST] = {};     // what SDL_GetKeyState returns
  int polls = 0, flips = 0;
  std::function<void()> on_poll;   // before each poll takes its event
  std::function<void()> on_flip;   // before each real flip
  bool real_mixer = false;         // pass the mixer calls through
  uint32_t load_cost = 0;          // clock cost of each fake track load
  std::vector<std::string> loads;  // "ok" or "null" per fake load, in order
  std::vector<Mix_Chunk*> freed;   // every Mix_FreeChunk argument
  std::vector<Play> plays;         // every Mix_PlayChannelTimed call
  int play_result = 0;             // fake result for a non-null chunk
  bool fixed_time = false;
  time_t time_value = 0;  // what time() returns when fixed_time
  bool fail_lock = false;
  int locks = 0, unlocks = 0;
  const char* mode_error = nullptr;  // the mode call fails with this error text
  // The presentation settings in the environment at the mode call, by name;
  // "(unset)" for one not there.
  std::vector<std::pair<std::string, std::string>> mode_settings;
};

State& st();
void reset();  // a fresh State, keeping nothing
SDL_Event quit_event();
SDL_Event key_event(Uint8 type, SDLKey sym);

}  // namespace sim

#endif
