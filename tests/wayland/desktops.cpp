// weston, KWin and mutter, each started by desktop.sh in a D-Bus session of
// its own, with their own ways of taking a screenshot and pressing a key.
#include <signal.h>
#include <unistd.h>

#include "desktop.h"

namespace e2e {

namespace {

class Scripted : public Desktop {
 public:
  explicit Scripted(std::string kind);
  ~Scripted() override;
  std::string screenshot(const std::string& name) const override;
  bool key(const std::string& name, bool through_x11) const override;

 private:
  std::string kind_;
  std::string tool_;                    // desktop_shot, copied where the user may run it
  std::string key_tool_;                // kwin_key, likewise
  std::unique_ptr<Demo> session_proc_;  // dbus-run-session
  pid_t script_ = -1;                   // desktop.sh under it
};

Scripted::Scripted(std::string kind) : kind_(std::move(kind)) {
  if (!problem_.empty()) return;
  // Copies the user may run wherever the checkout is.
  std::string bin = shared_dir("bin"), script = bin + "/desktop.sh";
  tool_ = bin + "/desktop_shot";
  key_tool_ = bin + "/kwin_key";
  if (command({"cp", WAYLAND_SHOT_TOOL, WAYLAND_KEY_TOOL, WAYLAND_DESKTOP_SCRIPT, bin}) !=
          0 ||
      command({"chmod", "-R", "a+rX", bin}) != 0) {
    problem_ = "cannot copy the session's tools to " + bin;
    return;
  }
  session_proc_ = std::make_unique<Demo>(
      raised(as_user({"dbus-run-session", "--", script, kind_, runtime_,
                      std::to_string(kDeskW), std::to_string(kDeskH), tool_})),
      top_.path, Env{{"LD_PRELOAD", ""}});
  std::string ready = runtime_ + "/session.env";
  if (!within(60, [&] {
        return !fx::read_file(ready).empty() || session_proc_->wait_exit(0);
      })) {
    problem_ = kind_ + " did not start within 60 s; " + session_proc_->err();
    return;
  }
  Env all = parse_env(fx::read_file(ready));
  if (all["DISPLAY"].empty()) {
    problem_ = kind_ + " did not start: " + session_proc_->err();
    return;
  }
  session_ = all;
  session_.erase("COMPOSITOR_PID");
  session_.erase("SCRIPT_PID");
  compositor_ = std::atoi(all["COMPOSITOR_PID"].c_str());
  script_ = std::atoi(all["SCRIPT_PID"].c_str());
  session_["XDG_RUNTIME_DIR"] = runtime_;
  session_["HOME"] = runtime_;
  session_["LD_PRELOAD"] = "";
  xwayland_ready();
}

Scripted::~Scripted() {
  // The script ends its servers, then dbus-run-session its bus.
  if (script_ > 0) kill(script_, SIGTERM);
  if (session_proc_ && !session_proc_->wait_exit(session_proc_->now() + 8000))
    session_proc_->signal(SIGKILL);
}

std::string Scripted::screenshot(const std::string& name) const {
  std::string out = runtime_ + "/" + name;
  if (kind_ == "kwin") return run({tool_, "kwin", out + ".ppm"}) == 0 ? out + ".ppm" : "";
  if (kind_ == "weston") {
    // weston-screenshooter writes wayland-screenshot-DATE.png where it runs.
    std::string script =
        "mkdir -p \"$0.d\" && cd \"$0.d\" && weston-screenshooter && "
        "mv wayland-screenshot-*.png \"$0.png\" && rmdir \"$0.d\"";
    return run({"sh", "-c", script, out}) == 0 ? out + ".png" : "";
  }
  // One frame of mutter's cast; PNG without compression, which costs little.
  int rc = run({"gst-launch-1.0", "-q", "pipewiresrc", "path=" + session_.at("CAST_NODE"),
                "num-buffers=1", "!", "videoconvert", "!", "pngenc",
                "compression-level=0", "!", "filesink", "location=" + out + ".png"});
  return rc == 0 ? out + ".png" : "";
}

bool Scripted::key(const std::string& name, bool through_x11) const {
  // weston's window on its X server takes that server's keys for every client.
  if (kind_ == "weston")
    return run({"env", "DISPLAY=" + session_.at("HOST_DISPLAY"), "xdotool", "key",
                name}) == 0;
  if (through_x11) return run({"xdotool", "key", name}) == 0;
  // KWin offers no virtual keyboard (wtype's), but a fake input; mutter
  // neither, and its short runs need no key.
  return kind_ == "kwin" && run({key_tool_, name}) == 0;
}

}  // namespace

std::unique_ptr<Desktop> start_scripted(const std::string& name) {
  return std::make_unique<Scripted>(name);
}

}  // namespace e2e
