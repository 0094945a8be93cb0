// Reading the virtual-time runner's trace.
#include "trace.h"

#include <fstream>

// Runs VT_RUNNER on a tree and parses the trace it leaves into passes, delays, plays, frees and
// settings. The trace is read as words, so line breaks do not matter and unknown words are
// skipped.
static Trace read_trace(const std::string& path) {
  Trace t;
  std::ifstream in(path);
  for (std::string word; in >> word;) {
    if (word == "pass") {
      Pass p;
      // Swallows the labels between the numbers.
      std::string w;
      in >> p.n >> w >> p.clock >> w >> p.skene >> w >> p.delays;
      t.passes.push_back(p);
    } else if (word == "delay") {
      unsigned d;
      in >> d;
      t.delays.push_back(d);
    } else if (word == "play") {
      int nonnull;
      unsigned clock;
      std::string w;
      in >> nonnull >> w >> clock;
      t.plays.push_back({nonnull, clock});
    } else if (word == "frees") {
      in >> t.frees;
    } else if (word == "setting") {
      std::string name, value;
      in >> name >> value;
      t.settings[name] = value;
    }
  }
  return t;
}

VtRun vt_run(std::map<std::string, std::string> env, const std::string& tree) {
  fx::TempDir dir;
  std::string cwd = tree;
  // Without a tree, the fixtures go into the same temporary directory as the trace.
  if (cwd.empty()) {
    fx::make_tree(dir.path);
    cwd = dir.path;
  }
  env["VT_TRACE"] = dir / "trace";
  // A start time given by the caller wins, unlike the trace path.
  if (!env.count("VT_TIME")) env["VT_TIME"] = "1234567";
  VtRun r;
  r.run = fx::run(VT_RUNNER, cwd, env);
  r.trace = read_trace(dir / "trace");
  return r;
}
