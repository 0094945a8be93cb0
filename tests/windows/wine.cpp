#include "wine.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include "SDL.h"

namespace win {

namespace {

// Blocks flushed before the reader saw them: as a rule within this many ms,
// and on a loaded machine within the looser bound.
const double kLatency = 30, kLooseLatency = 250;
// The shortest pass between two seconds lines: 40 ms, less the spread of
// the work that comes before the line within a pass.
const double kPassMs = 35;

const int kFrameW = 640, kFrameH = 480;

bool named(Display* dpy, Window w, const char* name) {
  char* wm_name = nullptr;
  bool match = XFetchName(dpy, w, &wm_name) && wm_name && std::strcmp(wm_name, name) == 0;
  if (wm_name) XFree(wm_name);
  return match;
}

// Wine gives every window of the process its class; the small ones are its
// own helpers (an input method's, 1 x 1).
bool frame_sized_of(Display* dpy, Window w, const char* res_class) {
  XClassHint hint{};
  if (!XGetClassHint(dpy, w, &hint)) return false;
  bool match = hint.res_class && std::strcmp(hint.res_class, res_class) == 0;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  XWindowAttributes a;
  return match && XGetWindowAttributes(dpy, w, &a) && a.width >= kFrameW &&
         a.height >= kFrameH;
}

// A window can go between the listing of a tree and the look at it; X's
// default handler would end this process for that.
int ignore_x_error(Display*, XErrorEvent*) {
  return 0;
}

unsigned long find_program(Display* dpy, Window w) {
  if (named(dpy, w, "SDL_app") || frame_sized_of(dpy, w, "korpane.exe")) return w;
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_program(dpy, kids[i]);
    if (kids) XFree(kids);
  }
  return found;
}

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// Source pixel of desktop column or row `at`, scaled by `len` from `n`.
int source_of(int at, int len, int n) {
  return std::min(n - 1, static_cast<int>((at + 0.5) * n / len));
}

// Whether desktop pixel (x, y) inside p has a colour of the frame pixels it
// may have come from.
bool from_frame(const e2e::Picture& desk, const e2e::Picture& f, const e2e::Placement& p,
                int x, int y) {
  int sx = source_of(x - p.x, p.w, kFrameW), sy = source_of(y - p.y, p.h, kFrameH);
  uint32_t c = desk.at(x, y);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int fx = sx + dx, fy = sy + dy;
      if (fx >= 0 && fx < kFrameW && fy >= 0 && fy < kFrameH && f.at(fx, fy) == c)
        return true;
    }
  return false;
}

bool save_bmp(const e2e::Picture& pic, const std::string& path) {
  std::vector<uint32_t> px = pic.px;
  SDL_Surface* s = SDL_CreateRGBSurfaceFrom(px.data(), pic.w, pic.h, 32, pic.w * 4,
                                            0xff0000, 0xff00, 0xff, 0);
  bool ok = s && SDL_SaveBMP(s, path.c_str()) == 0;
  if (s) SDL_FreeSurface(s);
  return ok;
}

struct Bounds {
  double lo, hi;
};

// Clock bounds of every line from the seconds lines around it.
std::vector<std::optional<Bounds>> line_bounds(const Text& text, const e2e::Output& out) {
  size_t n = text.lines.size();
  std::vector<std::optional<Bounds>> own(n), before(n), after(n);
  const std::vector<Line>& s = out.seconds;
  for (size_t i = 0; i < s.size();) {
    size_t j = i;
    while (j < s.size() && s[j].text == s[i].text) ++j;
    double second = std::stod(s[i].text) * 1000;
    for (size_t k = i; k < j; ++k)
      own[s[k].n] =
          Bounds{second + kPassMs * (k - i), second + 999 - kPassMs * (j - 1 - k)};
    i = j;
  }
  // A line between seconds lines was written after the one before it and
  // before the one after it.
  std::optional<Bounds> last;
  for (size_t i = 0; i < n; ++i) {
    if (own[i]) last = own[i];
    before[i] = last;
  }
  last.reset();
  for (size_t i = n; i > 0; --i) {
    if (own[i - 1]) last = own[i - 1];
    after[i - 1] = last;
  }
  std::vector<std::optional<Bounds>> b(n);
  for (size_t i = 0; i < n; ++i)
    if (before[i] && after[i]) b[i] = Bounds{before[i]->lo, after[i]->hi};
  return b;
}

size_t line_at(const Text& text, long offset) {
  return std::upper_bound(text.ends.begin(), text.ends.end(), offset) - text.ends.begin();
}

e2e::Sync sync_within(const Text& text, const std::vector<std::optional<Bounds>>& b,
                      const std::vector<std::pair<double, long>>& growth, double seen,
                      double latency) {
  e2e::Sync s;
  s.lo = -1e9, s.hi = seen;
  bool below = false, above = false;
  long total = text.ends.empty() ? 0 : text.ends.back();
  for (const auto& [at, size] : growth) {
    if (size <= 0 || size >= total) continue;  // not yet there, or the flush at exit
    size_t a = line_at(text, size - 1), next = line_at(text, size);
    if (a < b.size() && b[a]) s.hi = std::min(s.hi, at - b[a]->lo), above = true;
    if (next < b.size() && b[next])
      s.lo = std::max(s.lo, at - latency - b[next]->hi), below = true;
  }
  s.ok = below && above && s.lo <= s.hi;
  return s;
}

}  // namespace

std::string zip() {
  return env_or("WIN_ZIP", WIN_PACKAGE);
}

std::string prefix() {
  return env_or("WIN_PREFIX", WIN_PREFIX);
}

std::string unpack(const std::string& dir) {
  std::string z = zip();
  e2e::command({"unzip", "-q", z, "-d", dir});
  std::string base = z.substr(z.rfind('/') + 1);
  return dir + "/" + base.substr(0, base.size() - 4);
}

bool scales(const std::string& tree) {
  return access((tree + "/SDL3.dll").c_str(), F_OK) == 0;
}

Env wine_env(const e2e::Xvfb& x, const std::string& dir, bool sound) {
  std::string home = dir + "/home";
  e2e::command({"mkdir", "-p", home});
  if (sound) fx::write_file(home + "/.asoundrc", "pcm.!default { type null }\n");
  return {{"WINEPREFIX", prefix()},
          {"WINEDEBUG", "-all"},
          // No menu entries or file associations in the home.
          {"WINEDLLOVERRIDES", "winemenubuilder.exe=d"},
          {"HOME", home},
          {"DISPLAY", x.display()},
          // Nothing preloaded into Wine's loaders, some of them 32-bit.
          {"LD_PRELOAD", ""}};
}

void end_wine(const Env& env) {
  e2e::command({"wineserver", "-k"}, env);
  e2e::command({"wineserver", "-w"}, env);
}

unsigned long wait_window(const e2e::Xvfb& x, e2e::Demo& d, double until, double* seen) {
  Display* dpy = XOpenDisplay(x.display().c_str());
  if (!dpy) return 0;
  XSetErrorHandler(ignore_x_error);
  unsigned long w = 0;
  while (!w && d.now() < until && !d.wait_exit(d.now())) {
    w = find_program(dpy, DefaultRootWindow(dpy));
    // Each look walks the whole tree, two round trips a window: every 5 ms,
    // on cores shared with busy programs, that held up Wine's own requests
    // to the X server until its window came 10 to over 20 s late.
    if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  *seen = d.now();
  XCloseDisplay(dpy);
  return w;
}

bool close_request(const e2e::Xvfb& x, unsigned long window) {
  Display* dpy = XOpenDisplay(x.display().c_str());
  if (!dpy) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = window;
  ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(dpy, window, False, NoEventMask, &ev) != 0;
  XFlush(dpy);
  XCloseDisplay(dpy);
  return sent;
}

e2e::Placement fitted(int desk_w, int desk_h) {
  // The height decides when the desktop is wider than 4:3, else the width.
  int w = std::min(desk_w, desk_h * kFrameW / kFrameH);
  int h = w * kFrameH / kFrameW;
  return {(desk_w - w) / 2, (desk_h - h) / 2, w, h};
}

std::string placement_text(const e2e::Placement& p) {
  return "the frame " + std::to_string(p.w) + " x " + std::to_string(p.h) + " at (" +
         std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string sharp(const e2e::Picture& desk, const e2e::Placement& p) {
  e2e::Picture f = e2e::frame_in(desk, p);
  long others = 0, all = static_cast<long>(p.w) * p.h;
  std::string first;
  for (int y = p.y; y < p.y + p.h; ++y)
    for (int x = p.x; x < p.x + p.w; ++x) {
      if (from_frame(desk, f, p, x, y)) continue;
      if (others++ == 0)
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                std::to_string(desk.at(x, y));
    }
  if (others * 100 <= all) return "";
  return std::to_string(others) + " of " + std::to_string(all) +
         " pixels of the frame match none of the frame pixels near the one they were "
         "scaled from, as a blending scaler leaves them; first " +
         first;
}

std::string to_frame(e2e::Shot& s, const e2e::Placement& p) {
  std::string png = e2e::to_png(s);
  if (png.empty()) return "no screenshot";
  e2e::Picture desk = e2e::load_picture(png);
  std::string why = e2e::black_around(desk, p);
  if (why.empty()) why = sharp(desk, p);
  if (!why.empty()) return why;
  std::string frame = png.substr(0, png.size() - 4) + "-frame.bmp";
  if (!save_bmp(e2e::frame_in(desk, p), frame)) return "cannot write " + frame;
  s.png = frame;
  return "";
}

Text read_text(const std::string& path) {
  Text t;
  std::string all = fx::read_file(path);
  long start = 0;
  for (size_t nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = all.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    t.lines.push_back({0, line, t.lines.size()});
    t.ends.push_back(static_cast<long>(nl) + 1);
  }
  return t;
}

e2e::Sync sync_flushes(const Text& text, const e2e::Output& out,
                       const std::vector<std::pair<double, long>>& growth,
                       double window_seen) {
  std::vector<std::optional<Bounds>> b = line_bounds(text, out);
  e2e::Sync s = sync_within(text, b, growth, window_seen, kLatency);
  return s.ok ? s : sync_within(text, b, growth, window_seen, kLooseLatency);
}

}  // namespace win
