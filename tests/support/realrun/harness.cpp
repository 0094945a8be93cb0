// End-to-end harness: child processes on pseudo-terminals, X servers,
// screenshots, growing files, case trees and their checksums.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

namespace {

// Cases run side by side on threads. Every descriptor is close-on-exec and
// made under this lock before a fork, so no child holds another case's
// terminal open and its end of output is seen when its own program exits.
std::mutex spawn_mu;

// What a raised program or thread runs at, where this process may grant it.
const int kRaisedNice = -10;

std::vector<char*> c_array(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (std::string& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

namespace {

// The steal time (ms) of the CPUs this process may run on: time the virtual
// machine's host did not run them (/proc/stat, in USER_HZ ticks of 10 ms).
double stolen_ms() {
  cpu_set_t mine;
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return 0;
  std::ifstream stat("/proc/stat");
  double total = 0;
  for (std::string line; std::getline(stat, line);) {
    int cpu = -1;
    unsigned long long v[8] = {};
    if (std::sscanf(line.c_str(), "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu,
                    &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]) == 9 &&
        cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(cpu, &mine))
      total += 10.0 * static_cast<double>(v[7]);
  }
  return total;
}

}  // namespace

Demo::Demo(const std::vector<std::string>& argv_in, const std::string& cwd,
           const Env& env) {
  char tmpl[] = "/tmp/demo-e2e-err-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  err_dir_ = tmpl;
  err_path_ = err_dir_ + "/stderr";
  std::vector<std::string> args = argv_in, envs = child_env(env);
  std::vector<char*> argv = c_array(args), envp = c_array(envs);
  int err_fd = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err_fd < 0) throw std::runtime_error("cannot open " + err_path_);

  std::lock_guard<std::mutex> lock(spawn_mu);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty failed");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  t0_ = Clock::now();
  stolen_at_start_ = stolen_ms();
  pid_ = fork();
  if (pid_ == 0) {
    // The terminal becomes standard input, output and error, but not the
    // controlling one: a session of its own would be weighed by the kernel
    // against the whole test's session, builds included, whatever their
    // priority.
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    termios t;
    tcgetattr(1, &t);
    cfmakeraw(&t);  // "\n" stays "\n"
    tcsetattr(1, TCSANOW, &t);
    dup2(err_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(slave);
  close(err_fd);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  reader_ = std::thread(&Demo::read_output, this);
  reaper_ = std::thread(&Demo::reap, this);
}

Demo::~Demo() {
  if (!wait_exit(now())) {
    kill(pid_, SIGKILL);
    wait_exit(now() + 10000);
  }
  if (reaper_.joinable()) reaper_.join();
  // Whether the machine held the program up, for a check of time that fails.
  if (!held_.empty()) std::cout << held_ << "\n";
  if (reader_.joinable()) reader_.join();
  close(master_);
  fs::remove_all(err_dir_);
}

void Demo::read_output() {
  // Each line is timed as it comes: at normal priority beside busy programs
  // this thread woke too late for the times to tell the demo clock. The
  // test's own timer, so raised where it may be, as root.
  if (geteuid() == 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kRaisedNice);
  char buf[4096];
  for (;;) {
    ssize_t n = read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // EIO once the program and its terminal are gone
    double at = now();
    std::lock_guard<std::mutex> lock(mu_);
    for (ssize_t i = 0; i < n; ++i) {
      if (buf[i] != '\n') {
        partial_ += buf[i];
        continue;
      }
      lines_.push_back({at, partial_, lines_.size()});
      partial_.clear();
    }
    cv_.notify_all();
  }
}

void Demo::reap() {
  // Waited for without reaping first, so that its scheduling counts can
  // still be read: ns on a CPU, ns waiting for one, and turns.
  siginfo_t info;
  while (waitid(P_PID, pid_, &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  unsigned long long ran = 0, waited = 0, turns = 0;
  std::ifstream sched("/proc/" + std::to_string(pid_) + "/schedstat");
  bool counted = static_cast<bool>(sched >> ran >> waited >> turns);
  int st = 0;
  while (waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
  }
  char held[256] = "";
  if (counted)
    std::snprintf(
        held, sizeof held,
        "the demo (pid %d) ran %.0f ms on a CPU and waited %.0f ms for one over "
        "%llu turns; the host did not run this test's CPUs for %.0f ms meanwhile",
        pid_, ran / 1e6, waited / 1e6, turns, stolen_ms() - stolen_at_start_);
  std::lock_guard<std::mutex> lock(mu_);
  held_ = held;
  ended_at_ = now();
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  exited_ = true;
  cv_.notify_all();
}

bool Demo::wait_exit(double until) {
  {
    std::unique_lock<std::mutex> lock(mu_);
    auto deadline = t0_ + std::chrono::microseconds(static_cast<long>(until * 1000));
    if (!cv_.wait_until(lock, deadline, [&] { return exited_; })) return false;
  }
  // The last lines may still be on their way through the terminal.
  if (reader_.joinable()) reader_.join();
  return true;
}

bool Demo::wait_lines(const std::function<bool(const std::vector<Line>&)>& pred,
                      double until) {
  std::unique_lock<std::mutex> lock(mu_);
  auto deadline = t0_ + std::chrono::microseconds(static_cast<long>(until * 1000));
  return cv_.wait_until(lock, deadline, [&] { return exited_ || pred(lines_); }) &&
         !exited_;
}

void Demo::sleep_until(double at) const {
  std::this_thread::sleep_until(t0_ +
                                std::chrono::microseconds(static_cast<long>(at * 1000)));
}

void Demo::signal(int sig) const {
  kill(pid_, sig);
}

std::vector<Line> Demo::lines() const {
  std::lock_guard<std::mutex> lock(mu_);
  return lines_;
}

bool Demo::output_ends_with_newline() const {
  std::lock_guard<std::mutex> lock(mu_);
  return partial_.empty();
}

std::string Demo::err() const {
  return fx::read_file(err_path_);
}

// Numbers from :100 up, spread by process and call; a number already taken,
// by whoever, shows as a server that exits at once, and the next is tried.
Xvfb::Xvfb(std::string screen) : screen_(std::move(screen)) {
  static std::atomic<int> calls{0};
  for (int i = 0; i < 40 && !ok(); ++i) start(100 + (getpid() * 31 + calls++ * 7) % 800);
}

bool Xvfb::start(int number) {
  int fds[2];
  {
    std::lock_guard<std::mutex> lock(spawn_mu);
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    // -displayfd: the server writes its number once it takes connections.
    // -noreset: SDL opens the display twice, and the reset that follows the
    // first one's close would turn the second away.
    std::vector<std::string> args = {"Xvfb", ":" + std::to_string(number)};
    args.insert(args.end(), {"-screen", "0", screen_, "-nolisten", "tcp", "-noreset"});
    args.insert(args.end(), {"-displayfd", std::to_string(fds[1])});
    std::vector<std::string> envs = child_env({}, true);
    std::vector<char*> argv = c_array(args), envp = c_array(envs);
    pid_ = fork();
    if (pid_ == 0) {
      fcntl(fds[1], F_SETFD, 0);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return false;
  }
  std::string said;
  pollfd p = {fds[0], POLLIN, 0};
  char c;
  while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') said += c;
  close(fds[0]);
  if (said == std::to_string(number)) {
    display_ = ":" + said;
    return true;
  }
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return false;
}

Xvfb::~Xvfb() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

WindowManager::WindowManager(const Xvfb& x) {
  // On a system's first desktop the font cache is built while the first
  // window waits to be mapped, for many seconds: build it beforehand.
  command({"fc-cache"});
  std::vector<std::string> args = {"openbox"};
  std::vector<std::string> envs = child_env({{"DISPLAY", x.display()}}, true);
  std::vector<char*> argv = c_array(args), envp = c_array(envs);
  {
    std::lock_guard<std::mutex> lock(spawn_mu);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  if (pid_ < 0) return;
  // A window manager says it has taken over by properties on the root
  // window; the work area comes last, once it manages windows.
  for (int i = 0; i < 200 && !ok_; ++i) {
    ok_ = command({"sh", "-c", "xprop -root _NET_WORKAREA | grep -q ' = '"},
                  {{"DISPLAY", x.display()}}) == 0;
    if (!ok_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

WindowManager::~WindowManager() {
  if (pid_ < 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int command(const std::vector<std::string>& argv_in, const Env& env) {
  std::vector<std::string> args = argv_in, envs = child_env(env);
  std::vector<char*> argv = c_array(args), envp = c_array(envs);
  pid_t pid;
  {
    std::lock_guard<std::mutex> lock(spawn_mu);
    pid = fork();
    if (pid == 0) {
      execvpe(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  if (pid < 0) return -1;
  int st = 0;
  while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

Shot screenshot(const Xvfb& x, const Demo& d, const std::string& name,
                const std::string& dir) {
  Shot s;
  s.name = name;
  s.xwd = dir + "/" + name + ".xwd";
  s.from = d.now();
  s.taken =
      command({"xwd", "-root", "-silent", "-display", x.display(), "-out", s.xwd}) == 0;
  s.to = d.now();
  return s;
}

std::string to_png(const Shot& s) {
  if (!s.png.empty()) return s.taken ? s.png : "";
  std::string png = s.xwd.substr(0, s.xwd.size() - 4) + ".png";
  if (!s.taken || command({"convert", "xwd:" + s.xwd, "png:" + png}) != 0) return "";
  return png;
}

std::vector<Shot> shots_of(const Xvfb& x, const Demo& d, const std::string& name,
                           const std::string& dir, int count, double gap_ms) {
  return shots_of(
      d, name, [&](const std::string& file) { return screenshot(x, d, file, dir); },
      count, gap_ms);
}

std::vector<Shot> shots_of(const Demo& d, const std::string& name, const ShotTaker& take,
                           int count, double gap_ms) {
  std::vector<Shot> out;
  for (int i = 0; i < count; ++i) {
    if (i > 0) d.sleep_until(out.back().from + gap_ms);
    out.push_back(take(name + (i ? "-" + std::to_string(i) : "")));
    out.back().name = name;
  }
  return out;
}

std::string first_passing(const std::vector<Shot>& shots,
                          const std::function<std::string(const Shot&)>& check,
                          const Shot** chosen) {
  std::string all;
  for (const Shot& s : shots) {
    std::string why = s.taken ? check(s) : "the screenshot could not be taken";
    if (why.empty()) {
      // A shot caught putting a frame up cannot be told from a wrong frame,
      // so those that failed before are shown, not hidden.
      if (&s != &shots.front())
        std::cout << "screenshot " << s.name << ": " << (&s - &shots.front()) << " of "
                  << shots.size() << " shots failed before the one at "
                  << static_cast<long>(s.from) << " ms passed: " << all << "\n";
      if (chosen) *chosen = &s;
      return "";
    }
    all += (all.empty() ? "" : "; ") + std::string("shot at ") +
           std::to_string(static_cast<long>(s.from)) + " ms: " + why;
  }
  return shots.empty() ? "no screenshot" : all;
}

Growth::Growth(const Demo& d, std::string path) : demo_(d), path_(std::move(path)) {
  poller_ = std::thread([this] {
    long last = -1;
    while (!stop_) {
      struct stat st;
      long size = stat(path_.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
      if (size != last) {
        std::lock_guard<std::mutex> lock(mu_);
        log_.push_back({demo_.now(), size});
        last = size;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
}

Growth::~Growth() {
  stop_ = true;
  poller_.join();
}

std::vector<std::pair<double, long>> Growth::log() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}

void copy_tree(const std::string& from, const std::string& to) {
  fs::copy(fs::path(from) / "font.png", fs::path(to) / "font.png");
  fs::copy(fs::path(from) / "data", fs::path(to) / "data", fs::copy_options::recursive);
}

std::string checksums(const std::string& dir) {
  char out[] = "/tmp/demo-e2e-sums-XXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  command({"sh", "-c",
           "cd \"$0\" && find . -type f -print0 | sort -z | xargs -0r sha256sum > \"$1\"",
           dir, out});
  std::string sums = fx::read_file(out);
  fs::remove(out);
  return sums;
}

std::string changed_files(const std::string& before, const std::string& after) {
  auto sums = [](const std::string& listing) {
    std::map<std::string, std::string> by_name;
    std::istringstream in(listing);
    for (std::string sum, name; in >> sum >> name;) by_name[name] = sum;
    return by_name;
  };
  std::map<std::string, std::string> a = sums(before), b = sums(after);
  std::string out;
  for (const auto& f : a)
    if (!b.count(f.first) || b[f.first] != f.second) out += f.first + " ";
  for (const auto& f : b)
    if (!a.count(f.first)) out += f.first + " (new) ";
  return out;
}

std::string demo_exe() {
  const char* other = std::getenv("E2E_DEMO");
  return other && *other ? other : E2E_DEMO_EXE;
}

namespace {

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}

// The LD_PRELOAD entry of a program that serves the demo: the library that
// keeps its memory resident, then `also` if given.
std::string resident_preload(const std::string& also = "") {
  return std::string("LD_PRELOAD=") + E2E_RESIDENT_LIB + (also.empty() ? "" : " " + also);
}

}  // namespace

std::vector<std::string> child_env(const Env& env, bool serves) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string name = kv.substr(0, kv.find('='));
    if (name == "DISPLAY" || name == "AUDIODEV" || name.rfind("SDL_", 0) == 0) continue;
    if (env.count(name) || name == "LD_PRELOAD") continue;
    out.push_back(kv);
  }
  for (const auto& kv : env)
    if (kv.first != "LD_PRELOAD") out.push_back(kv.first + "=" + kv.second);
  auto preload = env.find("LD_PRELOAD");
  std::string also = preload == env.end() ? "" : preload->second;
  if (serves && (preload == env.end() || !also.empty()))
    out.push_back(resident_preload(also));
  else if (!also.empty())
    out.push_back("LD_PRELOAD=" + also);
  return out;
}

std::vector<std::string> raised(std::vector<std::string> argv) {
  if (geteuid() != 0) return argv;
  argv.insert(argv.begin(), {"nice", "-n", std::to_string(kRaisedNice)});
  return argv;
}

std::string run_dir() {
  return env_or("E2E_RUN_DIR", E2E_RUN_DIR);
}

bool installed_tree() {
  return env_or("E2E_RUN_DIR", "") != "";
}

std::string start_dir(const std::string& tree) {
  return env_or("E2E_CWD", tree);
}

void keep(const std::string& dir, const std::vector<Line>& lines) {
  const char* to = std::getenv("E2E_KEEP");
  if (!to || !*to) return;
  fs::path dest = fs::path(to) / fs::path(dir).filename();
  fs::create_directories(dest);
  fs::copy(dir, dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ofstream out(dest / "stdout.timed");
  for (const Line& l : lines) out << l.at << " " << l.text << "\n";
}

}  // namespace e2e
