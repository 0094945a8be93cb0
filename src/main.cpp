// The demo's shell: start-up, the frame loop and shutdown, the global state
// every scene shares, and the two scenes' frame functions.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include "SDL.h"
#include "SDL_mixer.h"
#ifdef _WIN32
#include "loader.h"
#endif
#include "font.h"
#include "fps_limiter.h"
#include "kommando.h"
#include "vorlak.h"

SDL_Event event;
Uint8* pressed_key;
bool running;
SDL_Surface* screen;
int skene;

// Constructed in this order before main runs; each loads its images.
kommando Kommando;
font Font;
vorlak Vorlak;

struct caption {
  const char* text;
  int x;
  int y;
};

// Rendered in this order at start-up, so the n-th entry is caption index n.
static const caption captions[] = {
    {"korpane", 0, 0}, {"drumo", 50, 0},   {"halminkatro", 90, 0}, {"pelmuri", 520, 2},
    {"kesk", 520, 24}, {"rohmo", 520, 46}, {"nuvi", 520, 68},
};
static const int kCaptions = sizeof captions / sizeof captions[0];

// The SDL 1.2 that current systems ship runs over SDL2 and presents the frame
// through a renderer. On X11 its OpenGL one, on a software rasteriser, costs a
// quarter of a second at start-up and milliseconds of two threads a frame; the
// plain software path copies the frame as the classic library does, scaling
// it with sharp edges to the desktop. On Wayland the library has no
// framebuffer of its own: the software path's whole scaled frame then goes
// through OpenGL once more, and the library's own renderer (OpenGL first),
// scaling the 640x480 frame as it draws it, is the cheaper one. A choice
// already in the environment stands; the classic library heeds none of these
// names (OpenGL's only in an OpenGL mode).
static char kRenderDriver[] = "SDL_RENDER_DRIVER=software";
static char kNoFramebufferTexture[] = "SDL_FRAMEBUFFER_ACCELERATION=0";
static char kSharpScaling[] = "SDL12COMPAT_SCALE_METHOD=nearest";
// In a Wayland session the classic library draws through XWayland, whose
// 640x480 mode is the frame stretched over the whole output, out of shape;
// without the switch the frame stays unscaled in the middle of a black screen.
// Only the classic library reads this name.
static char kNoModeSwitch[] = "SDL_VIDEO_X11_VIDMODE=0";
// Over SDL3 the mode set waits up to 100 ms for an X window manager to confirm
// the full-screen window; the frame is scaled to whatever size it gets. Only
// on X11: on Wayland that wait is for the compositor's full-screen size, and
// a compositor that gives it before the first frame (GNOME's, KDE's, weston)
// otherwise gets the frame stretched over the whole output.
static char kNoWindowWait[] = "SDL_VIDEO_SYNC_WINDOW_OPERATIONS=0";
// The newer layer asks SDL3 for an OpenGL window whenever OpenGL is its first
// renderer, and SDL3 loads OpenGL (a software one: LLVM) at window creation,
// a quarter to half a second. With no OpenGL library to load, that window
// fails and the layer makes a plain one: only when the software path is used.
static char kNoOpenGL[] = "SDL_OPENGL_LIBRARY=none";
// With an X server there and no driver named, SDL3 takes Wayland on some
// compositors (those with fifo-v1) and X11 on the rest; the settings above
// suit one driver each, so the driver is named: X11, the path every library
// has.
static char kX11Driver[] = "SDL_VIDEODRIVER=x11";
// The drivers are looked for only where the library may have X11 and Wayland
// ones: Wine hands a Windows program DISPLAY and WAYLAND_DISPLAY as well.
#if defined(__unix__) && !defined(__EMSCRIPTEN__)
static const bool kX11OrWayland = true;
#else
static const bool kX11OrWayland = false;
#endif

// On Wayland a compositor that draws no window frames (GNOME's, weston) has
// the newer libraries draw one through libdecor, and SDL3 waits there for the
// window's first configure with no time limit: on mutter that wait hung the
// mode call now and then (1 start in 18 beside busy loops). A full-screen
// window wants no frame; without libdecor it is a plain shell window.
static char kNoLibdecor[] = "SDL_VIDEO_WAYLAND_ALLOW_LIBDECOR=0";

// The libraries over SDL2 and SDL3 turn the 1024-sample chunk into a sound
// server buffer of that chunk alone, 23 ms (the classic library asks twice
// that); PipeWire's pulse server keeps three quarters, and writing whole
// chunks into it leaves a few milliseconds of margin: a late wake-up of the
// sound thread drops the sound for one server cycle, heard as a click and the
// music late from there on. 60 ms (45 kept) leaves them about a chunk of
// margin and the sound still within two frames of the picture.
static char kSoundServerBuffer[] = "PULSE_LATENCY_MSEC=60";

// Whether `name` has a value; an empty one chooses nothing.
static bool env_set(const char* name) {
  const char* v = SDL_getenv(name);
  return v && *v;
}

static void set_unless_chosen(char* setting) {
  std::string name(setting, std::strchr(setting, '='));
  if (!env_set(name.c_str())) SDL_putenv(setting);
}

static bool env_is(const char* name, const char* value) {
  const char* v = SDL_getenv(name);
  return v && std::strcmp(v, value) == 0;
}

static bool wayland_session() {
  return env_set("WAYLAND_DISPLAY");
}

static bool display_named() {
  return env_set("DISPLAY");
}

// Whether the driver named first in SDL_VIDEODRIVER is `name`.
static bool driver_named_first(const char* name) {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  size_t n = std::strlen(name);
  return driver && std::strncmp(driver, name, n) == 0 &&
         (driver[n] == '\0' || driver[n] == ',');
}

static bool no_driver_named() {
  return !env_set("SDL_VIDEODRIVER");
}

// Wayland is the driver when it is named first, or when none is named and a
// Wayland compositor is there without an X server.
static bool wayland_driver_ahead() {
  if (no_driver_named()) return kX11OrWayland && wayland_session() && !display_named();
  return driver_named_first("wayland");
}

static void choose_presentation() {
  if (kX11OrWayland && no_driver_named() && display_named()) SDL_putenv(kX11Driver);
  set_unless_chosen(kSharpScaling);
  if (wayland_session()) set_unless_chosen(kNoModeSwitch);
  if (wayland_driver_ahead()) {
    set_unless_chosen(kNoLibdecor);
    return;
  }
  set_unless_chosen(kRenderDriver);
  // Only X11 has a framebuffer of its own to fall back on: without the
  // renderer's, SDL3's Wayland driver has none and the mode fails.
  if (driver_named_first("x11")) {
    set_unless_chosen(kNoFramebufferTexture);
    set_unless_chosen(kNoWindowWait);
  }
  if (env_is("SDL_RENDER_DRIVER", "software") &&
      env_is("SDL_FRAMEBUFFER_ACCELERATION", "0"))
    set_unless_chosen(kNoOpenGL);
}

// SDL's error text, or a plain word that it gave none, so a failure line never
// ends in an empty reason.
static const char* sdl_reason() {
  const char* why = SDL_GetError();
  return why && *why ? why : "the library gave no reason";
}

void InitStuff() {
  running = true;
  srand(static_cast<unsigned>(time(nullptr)));
  choose_presentation();
  set_unless_chosen(kSoundServerBuffer);
  if (SDL_Init(0) < 0) {
    std::fprintf(stderr, "demo: SDL_Init failed: %s\n", sdl_reason());
    return;
  }
  screen = SDL_SetVideoMode(640, 480, 32, SDL_FULLSCREEN | SDL_HWSURFACE);
  if (!screen) {
    std::fprintf(stderr, "demo: SDL_SetVideoMode 640x480x32 failed: %s\n", sdl_reason());
    return;
  }
  if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) < 0)
    std::fprintf(stderr, "demo: Mix_OpenAudio failed, running without sound: %s\n",
                 sdl_reason());
}

void Events() {
  SDL_PollEvent(&event);
  if (event.type == SDL_QUIT) running = false;
  // A tap shorter than a frame is folded into one pump and never shows in the
  // key state, so the key-down event counts too.
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) running = false;
  pressed_key = SDL_GetKeyState(nullptr);
  if (pressed_key[SDLK_ESCAPE]) running = false;
}

void skene1() {
  if (SDL_GetTicks() > 40000) {
    Kommando.flush();
    ++skene;
    return;
  }
  Kommando.piirra();
  if (Kommando.piirranx())
    for (int i = 0; i < kCaptions; ++i) Font.draw(captions[i].x, captions[i].y, i + 1);
}

void skene2() {
  if (SDL_GetTicks() > 50000) ++skene;
  Vorlak.piirra();
}

int main(int argc, char* argv[]) {
  (void)argc;
  (void)argv;
#ifdef _WIN32
  write_held_lines();  // stderr.txt is open now
#endif
  skene = 1;
  InitStuff();
  if (!screen) {
    SDL_Quit();
    return 1;  // nothing to draw into
  }
  FPS_Limiter limiter;
  Uint32 report_ticks = SDL_GetTicks();
  int frame_count = 0;
  SDL_ShowCursor(SDL_DISABLE);
  for (const caption& c : captions) Font.text(c.text);
  Kommando.loadplay_audio();

  while (running) {
    Events();
    if (skene == 1) skene1();
    if (skene == 2) skene2();
    if (skene == 3) running = false;
    SDL_Flip(screen);
    limiter.Limit();
    if (SDL_GetTicks() - report_ticks > 1000) {
      std::cout << frame_count << "\n";
      frame_count = 0;
      report_ticks = SDL_GetTicks();
    }
    ++frame_count;
  }

  Mix_CloseAudio();
  SDL_Quit();
  return 0;
}
