// The headless sway session: its start-up, screenshots (grim) and keys
// (wtype on the seat, xdotool on XWayland's display).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "desktop.h"

namespace e2e {

namespace {

const char* const kSessionNames[] = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"};

class Sway : public Desktop {
 public:
  Sway();
  ~Sway() override;
  std::string screenshot(const std::string& name) const override;
  bool key(const std::string& name, bool through_x11) const override;

 private:
  bool wait_ready();
  std::unique_ptr<Demo> sway_;
  std::unique_ptr<Demo> keyboard_;  // the seat's keyboard, as a desktop has one
};

Sway::Sway() {
  if (!problem_.empty()) return;
  std::string ready = runtime_ + "/session.env";
  fx::write_file(top_ / "config",
                 "output HEADLESS-1 resolution 1920x1080 position 0 0\n"
                 "xwayland force\n"
                 "default_border none\n"
                 "exec env > " +
                     ready + ".part && mv " + ready + ".part " + ready + "\n");
  chmod((top_ / "config").c_str(), 0644);
  sway_ =
      std::make_unique<Demo>(raised(as_user({"sway", "-c", top_ / "config"})), top_.path,
                             Env{{"XDG_RUNTIME_DIR", runtime_},
                                 {"HOME", runtime_},
                                 {"WLR_BACKENDS", "headless"},
                                 {"WLR_RENDERER", "pixman"},
                                 {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                 {"WLR_HEADLESS_OUTPUTS", "1"},
                                 {"LD_PRELOAD", ""}});
  if (!wait_ready()) problem_ += "; sway said: " + sway_->err();
}

bool Sway::wait_ready() {
  std::string ready = runtime_ + "/session.env";
  if (!within(20, [&] { return !fx::read_file(ready).empty(); })) {
    problem_ = "sway did not start";
    return false;
  }
  Env all = parse_env(fx::read_file(ready));
  for (const char* name : kSessionNames) {
    if (all[name].empty()) {
      problem_ = std::string("the session has no ") + name;
      return false;
    }
    session_[name] = all[name];
  }
  // sway names its socket sway-ipc.UID.PID.sock.
  const std::string& sock = session_["SWAYSOCK"];
  size_t end = sock.rfind(".sock"), dot = sock.rfind('.', end - 1);
  if (end != std::string::npos && dot != std::string::npos)
    compositor_ = std::atoi(sock.substr(dot + 1, end - dot - 1).c_str());
  session_["XDG_RUNTIME_DIR"] = runtime_;
  session_["HOME"] = runtime_;
  // Nothing preloaded into the session's user's programs: it may not read
  // the build's folder, and only root locks memory anyway.
  session_["LD_PRELOAD"] = "";
  if (!xwayland_ready()) return false;
  // A seat without a keyboard gives clients none; wtype's own comes and goes
  // with each key, too late for the client to bind it.
  keyboard_ =
      std::make_unique<Demo>(as_user({"wtype", "-s", "3600000"}), top_.path, session_);
  return true;
}

Sway::~Sway() {
  keyboard_.reset();  // killed: it sleeps for an hour
  if (!sway_) return;
  sway_->signal(SIGTERM);
  sway_->wait_exit(sway_->now() + 5000);
}

// Uncompressed: encoding a 1920 x 1080 PNG took seconds on a loaded
// machine, and the moment's next shots came too late.
std::string Sway::screenshot(const std::string& name) const {
  std::string ppm = runtime_ + "/" + name + ".ppm";
  return run({"grim", "-t", "ppm", ppm}) == 0 ? ppm : "";
}

bool Sway::key(const std::string& name, bool through_x11) const {
  if (through_x11) return run({"xdotool", "key", name}) == 0;
  return run({"wtype", "-k", name}) == 0;
}

}  // namespace

std::unique_ptr<Desktop> start_sway() {
  return std::make_unique<Sway>();
}

}  // namespace e2e
