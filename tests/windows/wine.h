// Running the Windows package under Wine on a private X server: its tree,
// its environment, its window, and its standard output, which SDL's start-up
// code writes to stdout.txt in 512-byte blocks, so no line has a time of its
// own.
#ifndef WIN_WINE_H
#define WIN_WINE_H

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "output.h"

namespace win {

using e2e::Env;
using e2e::Line;

// The zip unpacked into dir; the folder that holds korpane.exe.
std::string unpack(const std::string& dir);

// Environment for wine: the build's prefix, the display, and a home of its
// own under dir whose ALSA default is a null device when `sound` is set, so
// that DirectSound opens; without it Wine finds no sound device.
Env wine_env(const e2e::Xvfb& x, const std::string& dir, bool sound);

// Ends the prefix's wineserver, so that the next run starts one on its own
// display.
void end_wine(const Env& env);

// The program's top-level X window (named SDL_app), polled for until
// `until` ms since the launch; 0 if none. *seen: when it was found, to
// within the 50 ms between looks.
unsigned long wait_window(const e2e::Xvfb& x, e2e::Demo& d, double until, double* seen);
// A window manager's close button: WM_DELETE_WINDOW, which Wine turns into
// WM_CLOSE and SDL into SDL_QUIT. False if it could not be sent.
bool close_request(const e2e::Xvfb& x, unsigned long window);

// A file of lines as the C runtime writes them in text mode (CR LF), the
// lines numbered from 0, all at time 0; ends[i]: the offset after line i.
struct Text {
  std::vector<Line> lines;
  std::vector<long> ends;
};
Text read_text(const std::string& path);

// The demo clock from when stdout.txt grew: a block flushed at T holds the
// line written last before T and not the one written after. Clock bounds of
// a seconds line come from its second and its place among the passes of
// that second (a pass takes at least 35 ms); `window_seen` bounds the clock's
// start from above (SDL starts it before it makes the window).
e2e::Sync sync_flushes(const Text& text, const e2e::Output& out,
                       const std::vector<std::pair<double, long>>& growth,
                       double window_seen);

}  // namespace win

#endif
