// The headless sway session: its user, its files, start-up and tools.
#include "sway.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace e2e {

namespace {

const char* const kSessionNames[] = {"WAYLAND_DISPLAY", "DISPLAY", "SWAYSOCK"};

// Polls pred every 50 ms for up to `seconds`.
bool within(double seconds, const std::function<bool()>& pred) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

Env parse_env(const std::string& text) {
  Env out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

}  // namespace

std::string missing_tool(const std::vector<std::string>& tools) {
  for (const std::string& t : tools)
    if (command({"sh", "-c", "command -v \"$0\" > /dev/null", t}) != 0) return t;
  return "";
}

Sway::Sway() {
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("nobody");
    uid_ = pw ? pw->pw_uid : 65534;
    gid_ = pw ? pw->pw_gid : 65534;
  } else {
    uid_ = geteuid();
    gid_ = getegid();
  }
  chmod(top_.path.c_str(), 0755);
  runtime_ = top_ / "runtime";
  mkdir(runtime_.c_str(), 0700);
  if (chown(runtime_.c_str(), uid_, gid_) != 0) {
    problem_ = "cannot hand " + runtime_ + " to the session's user";
    return;
  }
  // XWayland's socket folder, made by its first server; open to every user.
  if (mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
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
  session_["XDG_RUNTIME_DIR"] = runtime_;
  session_["HOME"] = runtime_;
  // Nothing preloaded into the session's user's programs: it may not read
  // the build's folder, and only root locks memory anyway.
  session_["LD_PRELOAD"] = "";
  if (!within(20, [&] {
        return run({"sh", "-c", "exec xdotool getdisplaygeometry > /dev/null"}) == 0;
      })) {
    problem_ = "XWayland takes no clients on " + session_["DISPLAY"];
    return false;
  }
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

Env Sway::env() const {
  return session_;
}

std::vector<std::string> Sway::as_user(std::vector<std::string> argv) const {
  if (geteuid() != 0) return argv;
  std::vector<std::string> out = {"setpriv", "--reuid=" + std::to_string(uid_),
                                  "--regid=" + std::to_string(gid_), "--clear-groups"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::string Sway::shared_dir(const std::string& name) const {
  std::string dir = top_ / name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

int Sway::run(std::vector<std::string> argv) const {
  return command(as_user(std::move(argv)), session_);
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

}  // namespace e2e
