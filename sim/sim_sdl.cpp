// The simulated SDL: every wrapped call lands here and follows sim::st().
#include "sim_sdl.h"

namespace sim {

// The State is built on the first call, so a global constructor in another file can set it up
// before main. An object that calls this in its constructor is destroyed before the State, so its
// destructor may still read it.
State& st() {
  static State s;
  return s;
}

// Assigns over the same object: references from st() stay good, and the hooks are dropped with the
// rest.
void reset() {
  st() = State();
}

SDL_Event quit_event() {
  SDL_Event e = {};
  e.type = SDL_QUIT;
  return e;
}

SDL_Event key_event(Uint8 type, SDLKey sym) {
  SDL_Event e = {};
  e.type = type;
  e.key.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  return e;
}

}  // namespace sim

using sim::st;

extern "C" {

// With --wrap=X the linker sends calls of X to __wrap_X and resolves __real_X to the library's X;
// C linkage keeps these names unmangled.
int __real_SDL_Flip(SDL_Surface* screen);
Mix_Chunk* __real_Mix_LoadWAV_RW(SDL_RWops* src, int freesrc);
void __real_Mix_FreeChunk(Mix_Chunk* chunk);
int __real_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks);
time_t __real_time(time_t* t);
int __real_SDL_LockSurface(SDL_Surface* s);
void __real_SDL_UnlockSurface(SDL_Surface* s);
SDL_Surface* __real_SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags);

// Queued readings neither move the clock nor add the read cost.
Uint32 __wrap_SDL_GetTicks(void) {
  sim::State& s = st();
  if (!s.readings.empty()) {
    Uint32 r = s.readings.front();
    s.readings.pop_front();
    return r;
  }
  // The cost shows from the next read on: with now 100 and read_cost 3, two reads give 100 and
  // 103.
  Uint32 r = s.now;
  s.now += s.read_cost;
  return r;
}

void __wrap_SDL_Delay(Uint32 ms) {
  st().delays.push_back(ms);
  st().now += ms;
}

// The count rises before the hook runs, so the hook sees 1 at the first poll, and an event it
// queues can be handed out by this same poll.
int __wrap_SDL_PollEvent(SDL_Event* event) {
  sim::State& s = st();
  ++s.polls;
  if (s.on_poll) s.on_poll();
  if (s.events.empty()) return 0;
  if (event) *event = s.events.front();
  s.events.pop_front();
  return 1;
}

// Hands out the live array; queued key events do not change it.
Uint8* __wrap_SDL_GetKeyState(int* numkeys) {
  if (numkeys) *numkeys = SDLK_LAST;
  return st().keys;
}

int __wrap_SDL_Flip(SDL_Surface* screen) {
  ++st().flips;
  if (st().on_flip) st().on_flip();
  return __real_SDL_Flip(screen);
}

// Fake tracks: a file that opens gives a small silent chunk, one that does not
// gives null, as the real loader would; the chunks are the tests' own.
Mix_Chunk* __wrap_Mix_LoadWAV_RW(SDL_RWops* src, int freesrc) {
  sim::State& s = st();
  if (s.real_mixer) return __real_Mix_LoadWAV_RW(src, freesrc);
  s.now += s.load_cost;
  if (!src) {
    s.loads.push_back("null");
    return nullptr;
  }
  if (freesrc) SDL_RWclose(src);
  s.loads.push_back("ok");
  // Paired with the delete in __wrap_Mix_FreeChunk, so real_mixer must not change between a
  // chunk's load and its free.
  Mix_Chunk* c = new Mix_Chunk();
  c->allocated = 1;
  c->volume = MIX_MAX_VOLUME;
  return c;
}

void __wrap_Mix_FreeChunk(Mix_Chunk* chunk) {
  sim::State& s = st();
  // Kept for counting and comparing only: the pointer dangles once the chunk is freed.
  s.freed.push_back(chunk);
  if (s.real_mixer) return __real_Mix_FreeChunk(chunk);
  delete chunk;
}

int __wrap_Mix_PlayChannelTimed(int channel, Mix_Chunk* chunk, int loops, int ticks) {
  sim::State& s = st();
  // Logged before the outcome is known, so refused plays are listed too.
  s.plays.push_back({chunk, s.now, channel, loops, ticks});
  if (s.real_mixer) return __real_Mix_PlayChannelTimed(channel, chunk, loops, ticks);
  if (!chunk) {
    SDL_SetError("Tried to play a NULL chunk");
    return -1;
  }
  return s.play_result;
}

time_t __wrap_time(time_t* t) {
  if (!st().fixed_time) return __real_time(t);
  if (t) *t = st().time_value;
  return st().time_value;
}

int __wrap_SDL_LockSurface(SDL_Surface* s) {
  // Counts attempts, so a refused lock leaves locks ahead of unlocks.
  ++st().locks;
  if (st().fail_lock) {
    SDL_SetError("lock refused by the test");
    return -1;
  }
  return __real_SDL_LockSurface(s);
}

void __wrap_SDL_UnlockSurface(SDL_Surface* s) {
  ++st().unlocks;
  __real_SDL_UnlockSurface(s);
}

// A library may fail the mode call without saying why: SDL_SetError("") is
// what such a library leaves behind.
SDL_Surface* __wrap_SDL_SetVideoMode(int w, int h, int bpp, Uint32 flags) {
  for (const char* name : {"SDL_VIDEODRIVER", "SDL_RENDER_DRIVER",
                           "SDL_FRAMEBUFFER_ACCELERATION", "SDL12COMPAT_SCALE_METHOD",
                           "SDL_VIDEO_X11_VIDMODE", "SDL_VIDEO_SYNC_WINDOW_OPERATIONS",
                           "SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR", "PULSE_LATENCY_MSEC"}) {
    const char* v = SDL_getenv(name);
    st().mode_settings.push_back({name, v && *v ? v : "(unset)"});  // empty: none
  }
  const char* why = st().mode_error;
  if (!why) return __real_SDL_SetVideoMode(w, h, bpp, flags);
  // Passed through "%s" so that a percent sign in the text is not read as a format.
  SDL_SetError("%s", why);
  return nullptr;
}

}  // extern "C"
