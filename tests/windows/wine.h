// Running a Windows zip under Wine on a private X server: its tree, its
// environment, its window, where its frame lands on the desktop, and its
// standard output, which SDL's start-up code writes to stdout.txt in 512-byte
// blocks, so no line has a time of its own.
#ifndef WIN_WINE_H
#define WIN_WINE_H

#include <string>
#include <utility>
#include <vector>

#include "frames.h"
#include "harness.h"
#include "output.h"
#include "placement.h"

namespace win {

using e2e::Env;
using e2e::Line;

// The zip under test and its Wine prefix: WIN_ZIP and WIN_PREFIX from the
// environment, else the ones the build named.
std::string zip();
std::string prefix();

// The zip unpacked into dir; the folder that holds korpane.exe, named as the
// zip.
std::string unpack(const std::string& dir);

// The tree's SDL 1.2 runs over SDL3 (it carries SDL3.dll): the frame is
// scaled to the desktop instead of the screen switched to 640 x 480.
bool scales(const std::string& tree);

// Environment for wine: the build's prefix, the display, and a home of its
// own under dir whose ALSA default is a null device when `sound` is set, so
// that DirectSound opens; without it Wine finds no sound device.
Env wine_env(const e2e::Xvfb& x, const std::string& dir, bool sound);

// Ends the prefix's wineserver, so that the next run starts one on its own
// display.
void end_wine(const Env& env);

// The program's top-level X window (named SDL_app by the classic SDL; over
// SDL3 nameless, of class korpane.exe, at least 640 x 480), polled for until
// `until` ms since the launch; 0 if none. *seen: when it was found, to
// within the 50 ms between looks.
unsigned long wait_window(const e2e::Xvfb& x, e2e::Demo& d, double until, double* seen);
// A window manager's close button: WM_DELETE_WINDOW, which Wine turns into
// WM_CLOSE and SDL into SDL_QUIT. False if it could not be sent.
bool close_request(const e2e::Xvfb& x, unsigned long window);

// The largest 4:3 rectangle on the desktop, in its middle: the frame scaled
// to the desktop's height or width.
e2e::Placement fitted(int desk_w, int desk_h);
// "the frame 1440 x 1080 at (240, 0)"
std::string placement_text(const e2e::Placement& p);

// "" when every desktop pixel inside p but at most 1 % has the colour of the
// frame pixel it was scaled from (or of a neighbour, where the scaler's
// rounding may have put the edge): nearest-neighbour scaling, no blending.
std::string sharp(const e2e::Picture& desk, const e2e::Placement& p);

// A shot of the whole desktop judged for the frame's place (black around,
// sharp) and, when that holds, turned into the 640 x 480 frame it shows, so
// that the moment checks read it as a shot of the frame alone. "" then, else
// what is wrong; the shot then stays a desktop's and fails them.
std::string to_frame(e2e::Shot& s, const e2e::Placement& p);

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
