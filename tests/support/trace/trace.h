// Reading the virtual-time runner's trace and running it on a fixture tree.
#ifndef TRACE_H
#define TRACE_H

#include <map>
#include <string>
#include <vector>

#include "support.h"

struct Pass {
  int n;
  unsigned clock;  // the simulated clock at the flip
  int skene;       // the scene number at the flip
  size_t delays;   // sleeps made before this flip
};

struct Trace {
  std::vector<Pass> passes;
  std::vector<unsigned> delays;
  std::vector<std::pair<int, unsigned>> plays;  // (chunk non-null, clock)
  size_t frees = 0;
  std::map<std::string, std::string> settings;  // at the mode call, by name
};

struct VtRun {
  fx::Run run;
  Trace trace;
};

// Runs the runner in a fresh fixture tree (or in `tree` when given) with the
// scenario variables in env; the trace is read back.
VtRun vt_run(std::map<std::string, std::string> env, const std::string& tree = "");

#endif
