#include "wine.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

namespace win {

namespace {

// Blocks flushed before the reader saw them: as a rule within this many ms,
// and on a loaded machine within the looser bound.
const double kLatency = 30, kLooseLatency = 250;
// The shortest pass between two seconds lines: 40 ms, less the spread of
// the work that comes before the line within a pass.
const double kPassMs = 35;

unsigned long find_named(Display* dpy, Window w, const char* name) {
  char* wm_name = nullptr;
  if (XFetchName(dpy, w, &wm_name) && wm_name) {
    bool match = std::strcmp(wm_name, name) == 0;
    XFree(wm_name);
    if (match) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  unsigned long found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
    for (unsigned i = 0; i < n && !found; ++i) found = find_named(dpy, kids[i], name);
    if (kids) XFree(kids);
  }
  return found;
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

std::string unpack(const std::string& dir) {
  e2e::command({"unzip", "-q", WIN_PACKAGE, "-d", dir});
  return dir + "/korpane-win64";
}

Env wine_env(const e2e::Xvfb& x, const std::string& dir, bool sound) {
  std::string home = dir + "/home";
  e2e::command({"mkdir", "-p", home});
  if (sound) fx::write_file(home + "/.asoundrc", "pcm.!default { type null }\n");
  return {{"WINEPREFIX", WIN_PREFIX},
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
  unsigned long w = 0;
  while (!w && d.now() < until && !d.wait_exit(d.now())) {
    w = find_named(dpy, DefaultRootWindow(dpy), "SDL_app");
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
