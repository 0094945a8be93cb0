// What every desktop of the tests shares: its user, its folders, XWayland's
// readiness, the compositor's memory, and the choice among them.
#include "desktop.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace e2e {

// Sets up what the desktops have in common, then leaves each kind's start-up to its own class. The
// constructor picks the user and makes its runtime folder, and a derived class goes on only while
// problem_ is empty. It fills session_ and compositor_ before it calls xwayland_ready(), since
// run() and compositor_kb() read them. The free functions serve the choice of desktop before one
// is started: the names, the tools needed and the releases that cannot be judged.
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
    // Only the first '=' splits, so "A=b=c" gives A the value "b=c"; a line without one is
    // dropped.
    size_t eq = line.find('=');
    if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

std::string missing_tool(const std::vector<std::string>& tools) {
  // The name reaches sh as $0, not as part of the script, so nothing in it is parsed as shell
  // code.
  for (const std::string& t : tools)
    if (command({"sh", "-c", "command -v \"$0\" > /dev/null", t}) != 0) return t;
  return "";
}

Desktop::Desktop() {
  if (geteuid() == 0) {
    const passwd* pw = getpwnam("nobody");
    uid_ = pw ? pw->pw_uid : 65534;
    gid_ = pw ? pw->pw_gid : 65534;
  } else {
    uid_ = geteuid();
    gid_ = getegid();
  }
  // The session's user must pass through top_ to reach runtime_, which is closed to all but its
  // owner.
  chmod(top_.path.c_str(), 0755);
  runtime_ = top_ / "runtime";
  mkdir(runtime_.c_str(), 0700);
  if (chown(runtime_.c_str(), uid_, gid_) != 0)
    problem_ = "cannot hand " + runtime_ + " to the session's user";
  // XWayland's socket folder, made by its first server; open to every user.
  if (mkdir("/tmp/.X11-unix", 01777) == 0) chmod("/tmp/.X11-unix", 01777);
}

Desktop::~Desktop() = default;

std::vector<std::string> Desktop::as_user(std::vector<std::string> argv) const {
  if (geteuid() != 0) return argv;
  // Root's supplementary groups would outlive the change of uid and gid, hence --clear-groups.
  std::vector<std::string> out = {"setpriv", "--reuid=" + std::to_string(uid_),
                                  "--regid=" + std::to_string(gid_), "--clear-groups"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

std::string Desktop::shared_dir(const std::string& name) const {
  std::string dir = top_ / name;
  mkdir(dir.c_str(), 0755);
  return dir;
}

int Desktop::run(std::vector<std::string> argv) const {
  return command(as_user(std::move(argv)), session_);
}

bool Desktop::xwayland_ready() {
  // xdotool gets its answer only from a server that accepts clients, so its exit status is the
  // test. session_ must hold DISPLAY by now.
  if (within(20, [&] {
        return run({"sh", "-c", "exec xdotool getdisplaygeometry > /dev/null"}) == 0;
      }))
    return true;
  problem_ = "XWayland takes no clients on " + session_["DISPLAY"];
  return false;
}

long Desktop::compositor_kb() const {
  std::istringstream in(
      fx::read_file("/proc/" + std::to_string(compositor_) + "/status"));
  // The number follows the six characters of "VmRSS:"; atol skips the blanks and stops before "
  // kB".
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

const std::vector<std::string>& desktop_names() {
  static const std::vector<std::string> names = {"sway", "weston", "kwin", "mutter"};
  return names;
}

// The installed package's version, epoch left out; "" when it is not there.
static std::string package_version(const std::string& package) {
  std::string cmd = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null", out;
  if (FILE* f = popen(cmd.c_str(), "r")) {
    char buf[128];
    while (std::fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  // The epoch would pass for the major version: "4:5.27.5-2" must become "5.27.5-2" for atoi to
  // read 5, not 4.
  size_t colon = out.find(':');
  return colon == std::string::npos ? out : out.substr(colon + 1);
}

// A compositor release the tests cannot judge, from its first major version
// on: through XWayland alone, or natively too.
struct Unjudged {
  const char* desktop;
  // True limits the row to sessions through XWayland; false rules out native ones as well.
  bool x11_only;
  const char* package;
  int from_major;
  const char* shown;  // its name in the reason
  const char* why;
};

// Each reason is joined straight to the version, so it brings its own leading space or "'s".
const Unjudged kUnjudged[] = {
    {"kwin", false, "kwin-wayland", 6, "KWin",
     " cancels the test's screenshots (org.kde.KWin.ScreenShot2: \"Screenshot got "
     "cancelled\"); judged on KWin 5.27"},
    {"mutter", true, "mutter", 50, "mutter",
     "'s ScreenCast showed its desktop without the demo's XWayland window in some runs; "
     "judged on mutter 43 and 48"},
    {"weston", true, "weston", 15, "weston",
     " breaks the demo's X connection within two seconds of its start; judged on weston "
     "10 and 14"},
};

std::string unjudged(const std::string& name, bool through_x11) {
  for (const Unjudged& u : kUnjudged) {
    if (name != u.desktop || (u.x11_only && !through_x11)) continue;
    std::string v = package_version(u.package);
    // atoi stops at the first dot, so "50.1-1" counts as 50 and meets a from_major of 50. A
    // package dpkg does not know rules nothing out.
    if (!v.empty() && std::atoi(v.c_str()) >= u.from_major)
      return std::string(u.shown) + " " + v + u.why;
  }
  return "";
}

std::vector<std::string> desktop_tools(const std::string& name) {
  if (name == "sway") return {"sway", "grim", "wtype", "xdotool", "setpriv"};
  if (name == "weston")
    return {"weston", "weston-screenshooter", "Xvfb", "xdotool", "setpriv"};
  if (name == "kwin") return {"kwin_wayland", "dbus-run-session", "xdotool", "setpriv"};
  // Any name not matched above gets mutter's list.
  return {"mutter",         "dbus-run-session", "pipewire", "wireplumber",
          "gst-launch-1.0", "xdotool",          "setpriv"};
}

// A failed start still returns an object, so callers check problem() first.
std::unique_ptr<Desktop> start_desktop(const std::string& name) {
  return name == "sway" ? start_sway() : start_scripted(name);
}

}  // namespace e2e
