// A Wayland desktop for the demo: a headless sway at 1920 x 1080 with
// XWayland, its screenshots (grim) and key presses (wtype, xdotool).
#ifndef WAYLAND_SWAY_H
#define WAYLAND_SWAY_H

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "support.h"

namespace e2e {

// The first of the tools that is not on PATH, "" when all are.
std::string missing_tool(const std::vector<std::string>& tools);

// sway refuses root: when the tests run as root, the session and every
// program in it run as "nobody", as a desktop's programs run as its user.
class Sway {
 public:
  Sway();
  ~Sway();
  Sway(const Sway&) = delete;
  Sway& operator=(const Sway&) = delete;

  // "" once the compositor and XWayland take clients, else why not.
  const std::string& problem() const { return problem_; }
  // What a program of the session finds in its environment.
  Env env() const;
  // argv run as the session's user.
  std::vector<std::string> as_user(std::vector<std::string> argv) const;
  // A folder of the test's that the session's user can read.
  std::string shared_dir(const std::string& name) const;
  // The whole output as a picture file (PPM); "" when grim failed.
  std::string screenshot(const std::string& name) const;
  // Presses and releases a key: on the Wayland seat (wtype), or on XWayland's
  // display (xdotool), whose own clients take X11 input.
  bool key(const std::string& name, bool through_x11) const;

 private:
  int run(std::vector<std::string> argv) const;  // exit status, as the user
  bool wait_ready();
  fx::TempDir top_;
  std::string runtime_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<Demo> sway_;
  std::unique_ptr<Demo> keyboard_;  // the seat's keyboard, as a desktop has one
  Env session_;
  std::string problem_;
};

}  // namespace e2e

#endif
