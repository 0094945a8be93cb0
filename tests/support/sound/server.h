// A sound server of the test's own (session.sh inside dbus-run-session) and
// a recording of its null sink's monitor, both gone with the object.
#ifndef PIPEWIRE_SERVER_H
#define PIPEWIRE_SERVER_H

#include <sys/types.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support.h"

namespace pw {

class SoundServer {
 public:
  SoundServer();
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // "" once the sink takes streams, else why not.
  const std::string& problem() const { return problem_; }
  // What a client needs to reach this server and no other.
  e2e::Env env() const;
  // Records the sink as raw 16-bit stereo at 44.1 kHz into path until the
  // server stops; false if the recorder did not start.
  bool record(const std::string& path);
  // Starts argv as another client of this server, standard output to `out`,
  // standard error to the logs; its pid or -1. The caller ends and reaps it.
  pid_t start_client(const std::vector<std::string>& argv, const std::string& out);
  std::string logs() const;  // the servers' own words, for failure messages

 private:
  pid_t spawn(const std::vector<std::string>& argv, const std::string& out,
              const std::string& err);
  fx::TempDir dir_;
  pid_t group_ = -1, recorder_ = -1;
  std::string problem_;
};

// The demo started as a client of `server`, on a copy of the run tree in
// dir/tree, on the dummy video driver, with play_log preloaded to log its
// calls to dir/calls.log; `driver` is the audio driver, "default" for the
// library's own choice.
struct Launch {
  std::string tree, log;
  std::vector<std::string> argv;
  std::string cwd;
  e2e::Env env;
};
Launch demo_launch(const SoundServer& server, const fx::TempDir& dir,
                   const std::string& driver);

}  // namespace pw

#endif
