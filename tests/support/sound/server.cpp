// Runs the servers in a process group of their own, so that stopping the
// group stops dbus, the servers and the recorder, whatever they started.
#include "server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace pw {

namespace {

const char* kSession = PIPEWIRE_SESSION_SCRIPT;
const char* kPlayLog = PIPEWIRE_PLAY_LOG_LIB;

}  // namespace

SoundServer::SoundServer() {
  group_ = spawn({"dbus-run-session", "--", kSession, dir_.path}, dir_ / "session.log",
                 dir_ / "session.log");
  if (group_ < 0) {
    problem_ = "cannot start dbus-run-session";
    return;
  }
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(dir_ / "ready")) return;
    if (waitpid(group_, nullptr, WNOHANG) == group_) {
      kill(-group_, SIGKILL);  // the servers it had started stay in its group
      group_ = -1;
      problem_ = "the sound server ended at start-up:\n" + logs();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  problem_ = "the sound server was not ready within 25 s:\n" + logs();
}

SoundServer::~SoundServer() {
  if (group_ < 0) return;
  kill(-group_, SIGTERM);
  for (int i = 0; i < 50 && waitpid(group_, nullptr, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(-group_, SIGKILL);  // whatever ignored the first signal
  waitpid(group_, nullptr, 0);
  if (recorder_ > 0) waitpid(recorder_, nullptr, 0);
}

e2e::Env SoundServer::env() const {
  return {{"XDG_RUNTIME_DIR", dir_ / "run"},
          {"PULSE_SERVER", "unix:" + (dir_ / "run/pulse/native")}};
}

bool SoundServer::record(const std::string& path) {
  // The recorder too, and with room to fall behind: samples it drops would
  // read as the demo's. Its latency shifts the whole recording alike.
  recorder_ = spawn(e2e::raised({"parec", "-d", "rec.monitor", "--raw", "--format=s16le",
                                 "--rate=44100", "--channels=2", "--latency-msec=200"}),
                    path, dir_ / "parec.log");
  return recorder_ > 0;
}

pid_t SoundServer::start_client(const std::vector<std::string>& argv,
                                const std::string& out) {
  return spawn(argv, out, dir_ / "client.log");
}

std::string SoundServer::logs() const {
  std::string out;
  for (const char* f : {"session.log", "parec.log", "client.log", "pipewire.log",
                        "wireplumber.log", "pipewire-pulse.log"})
    out += std::string("--- ") + f + "\n" + fx::read_file(dir_ / f);
  return out;
}

// The first child leads the group; later ones join it. Standard output goes
// to `out`, standard error to `err`.
pid_t SoundServer::spawn(const std::vector<std::string>& argv_in, const std::string& out,
                         const std::string& err) {
  std::vector<std::string> args = argv_in, envs = e2e::child_env(env(), true);
  std::vector<char*> argv, envp;
  for (std::string& s : args) argv.push_back(s.data());
  for (std::string& s : envs) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t leader = group_;
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, leader > 0 ? leader : 0);
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int efd = open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    int null = open("/dev/null", O_RDONLY);
    if (fd < 0 || efd < 0 || null < 0) _exit(126);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(efd, 2);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid > 0) setpgid(pid, leader > 0 ? leader : pid);
  return pid;
}

Launch demo_launch(const SoundServer& server, const fx::TempDir& dir,
                   const std::string& driver) {
  Launch l;
  l.tree = dir / "tree";
  l.log = dir / "calls.log";
  std::filesystem::create_directory(l.tree);
  e2e::copy_tree(e2e::run_dir(), l.tree);
  l.argv = {e2e::demo_exe()};
  l.cwd = e2e::start_dir(l.tree);
  l.env = server.env();
  l.env.insert(
      {{"SDL_VIDEODRIVER", "dummy"}, {"LD_PRELOAD", kPlayLog}, {"DEMO_PLAY_LOG", l.log}});
  if (driver != "default") l.env["SDL_AUDIODRIVER"] = driver;
  return l;
}

}  // namespace pw
