// End-to-end harness: the demo as a child process on a pseudo-terminal with
// every output line time-stamped, private X servers, screenshots, case trees.
#ifndef E2E_HARNESS_H
#define E2E_HARNESS_H

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support.h"

namespace e2e {

using Env = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// Milliseconds from t0 to now.
double ms_since(Clock::time_point t0);

// One line of standard output, its place among them (from 0) and when it
// arrived, in ms since the launch; lines read together share a time.
struct Line {
  double at;
  std::string text;
  size_t n = 0;
};

// A running program. Standard output is a terminal, as for a user, so every
// line arrives when it is written; standard error goes to a file. The
// environment is the test's own without any display or SDL settings, plus
// env; the program runs at this process's priority, its memory not locked.
class Demo {
 public:
  Demo(const std::vector<std::string>& argv, const std::string& cwd, const Env& env);
  ~Demo();
  Demo(const Demo&) = delete;
  Demo& operator=(const Demo&) = delete;

  double now() const { return ms_since(t0_); }
  // The launch in ms on the monotonic clock, which a preloaded logger reads.
  double launched_at() const {
    return std::chrono::duration<double, std::milli>(t0_.time_since_epoch()).count();
  }
  // Waits until the program has exited or `until` ms since the launch have
  // passed; true if it has exited.
  bool wait_exit(double until);
  // Waits until pred(lines so far) holds, the program exits or `until` passes.
  bool wait_lines(const std::function<bool(const std::vector<Line>&)>& pred,
                  double until);
  void sleep_until(double at) const;
  void signal(int sig) const;

  // Valid once exited: exit status (128 + signal when killed), exit time.
  int status() const { return status_; }
  double ended_at() const { return ended_at_; }
  std::vector<Line> lines() const;
  bool output_ends_with_newline() const;
  std::string err() const;  // standard error so far

 private:
  void read_output();
  void reap();

  Clock::time_point t0_;
  pid_t pid_ = -1;
  int master_ = -1;
  std::string err_path_, err_dir_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Line> lines_;
  std::string partial_;
  bool exited_ = false;
  int status_ = -1;
  double ended_at_ = 0;
  double stolen_at_start_ = 0;
  std::string held_;  // how long the machine kept it from running, in words
  std::thread reader_, reaper_;
};

// An Xvfb on a display number of its own, gone with the object; by default
// of the demo's own size, 640x480x24.
class Xvfb {
 public:
  explicit Xvfb(std::string screen = "640x480x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

 private:
  bool start(int number);
  std::string screen_;
  pid_t pid_ = -1;
  std::string display_;
};

// A window manager (openbox) on an X server, as a desktop has one; gone with
// the object. ok() once it has taken over the screen.
class WindowManager {
 public:
  explicit WindowManager(const Xvfb& x);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

// Runs a command to its end with env added; its exit status.
int command(const std::vector<std::string>& argv, const Env& env = {});

// The root window as an XWD file, and when it was taken (ms since launch).
struct Shot {
  std::string name;
  double from = 0, to = 0;
  std::string xwd;
  std::string png;  // a shot taken as a picture file already (a compositor's)
  bool taken = false;
};
Shot screenshot(const Xvfb& x, const Demo& d, const std::string& name,
                const std::string& dir);
std::string to_png(const Shot& s);  // converts; returns the PNG path or ""

// One moment's screenshots, taken `count` times one after another about
// `gap_ms` apart: a shot can catch the server in the middle of putting a
// frame up, so the moment is judged by the first shot that passes its check.
std::vector<Shot> shots_of(const Xvfb& x, const Demo& d, const std::string& name,
                           const std::string& dir, int count = 3, double gap_ms = 40);
// The same with another way of taking a shot: `take` takes one under the file
// name it is given.
using ShotTaker = std::function<Shot(const std::string& file_name)>;
std::vector<Shot> shots_of(const Demo& d, const std::string& name, const ShotTaker& take,
                           int count = 3, double gap_ms = 40);
// "" when check(shot) is "" for one of the shots, which *chosen then names
// (the shots that failed before it are printed, with why); otherwise every
// shot's failure, each after its time since launch.
std::string first_passing(const std::vector<Shot>& shots,
                          const std::function<std::string(const Shot&)>& check,
                          const Shot** chosen = nullptr);

// The size of a growing file over time: (ms since launch, bytes) on change.
class Growth {
 public:
  Growth(const Demo& d, std::string path);
  ~Growth();
  std::vector<std::pair<double, long>> log() const;

 private:
  const Demo& demo_;
  std::string path_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mu_;
  std::vector<std::pair<double, long>> log_;
  std::thread poller_;
};

// A fresh copy of the run-time tree (font.png and data/) in a temporary dir.
void copy_tree(const std::string& from, const std::string& to);
// sha256 of every file under dir, with its relative path, in name order.
std::string checksums(const std::string& dir);
// The files whose checksum differs between two listings; "" when none.
std::string changed_files(const std::string& before, const std::string& after);

// The program under test and its run-time tree: the build's own, unless
// E2E_DEMO names another build of the program, or a command that starts an
// installed copy, and E2E_RUN_DIR that copy's tree.
std::string demo_exe();
std::string run_dir();
// An installed tree (E2E_RUN_DIR) is run in place, as its users run it;
// otherwise cases run a fresh copy of the build's tree.
bool installed_tree();
// The folder the program is started from: E2E_CWD, else the tree it runs on.
std::string start_dir(const std::string& tree);

// The environment of a program a real run starts: the test's own without
// display or SDL settings, plus env. A program that serves the demo (an X
// server, a window manager, a sound server, a recorder) keeps its memory
// resident (support/resident.cpp) when `serves`, before any library of env's
// LD_PRELOAD, unless env gives that as "". The demo itself runs as on a
// viewer's desktop: its memory is not locked.
std::vector<std::string> child_env(const Env& env, bool serves = false);

// argv run at a raised priority where this process may grant one (as root),
// as desktops raise their audio threads and compositors: for what serves the
// demo, never the demo, which a viewer runs at normal priority beside a
// browser or a build. A sound server or a compositor is then served in time
// however busy the machine. Unchanged where it may not.
std::vector<std::string> raised(std::vector<std::string> argv);

// With E2E_KEEP set to a directory, a case's files and its time-stamped
// output are copied there for a look after the run.
void keep(const std::string& dir, const std::vector<Line>& lines);

}  // namespace e2e

#endif
