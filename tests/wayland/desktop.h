// A Wayland desktop for the demo, headless at 1920 x 1080 with XWayland:
// sway, weston, KWin or mutter, each with its own way of taking the whole
// output's picture and of pressing a key.
#ifndef WAYLAND_DESKTOP_H
#define WAYLAND_DESKTOP_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support.h"

namespace e2e {

const int kDeskW = 1920, kDeskH = 1080;

// The first of the tools that is not on PATH, "" when all are.
std::string missing_tool(const std::vector<std::string>& tools);

// Compositors refuse root or want a user's session: when the tests run as
// root, the session and every program in it run as "nobody", as a desktop's
// programs run as its user.
class Desktop {
 public:
  virtual ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // "" once the compositor and XWayland take clients, else why not.
  const std::string& problem() const { return problem_; }
  // What a program of the session finds in its environment.
  Env env() const { return session_; }
  // argv run as the session's user.
  std::vector<std::string> as_user(std::vector<std::string> argv) const;
  // A folder of the test's that the session's user can read.
  std::string shared_dir(const std::string& name) const;
  // The whole output as a picture file; "" when the desktop's tool failed.
  virtual std::string screenshot(const std::string& name) const = 0;
  // Presses and releases a key for the focused window: one of XWayland's
  // (through_x11) or the compositor's own; false when it could not be sent.
  virtual bool key(const std::string& name, bool through_x11) const = 0;
  // The compositor's resident memory in kB; 0 when it cannot be read.
  long compositor_kb() const;

 protected:
  Desktop();
  int run(std::vector<std::string> argv) const;  // exit status, as the user
  // Waits for XWayland to take clients on the session's DISPLAY.
  bool xwayland_ready();
  fx::TempDir top_;
  std::string runtime_;  // the session's XDG_RUNTIME_DIR, the user's own
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  Env session_;
  pid_t compositor_ = -1;
  std::string problem_;
};

// The desktops by name, as the tests' names give them.
const std::vector<std::string>& desktop_names();
// The tools `name` needs beyond the compositor itself.
std::vector<std::string> desktop_tools(const std::string& name);
// Why this test's tools cannot judge a session of `name` (through XWayland or
// not) on the compositor installed, a newer one than they were made for; ""
// where they can.
std::string unjudged(const std::string& name, bool through_x11);
std::unique_ptr<Desktop> start_desktop(const std::string& name);
// Each desktop's own start-up: sway.cpp, and desktops.cpp for the others.
std::unique_ptr<Desktop> start_sway();
std::unique_ptr<Desktop> start_scripted(const std::string& name);

// Polls pred every 50 ms for up to `seconds`.
bool within(double seconds, const std::function<bool()>& pred);
// NAME=value lines, as env(1) prints them.
Env parse_env(const std::string& text);

}  // namespace e2e

#endif
