// Steal time read from /proc/stat and turned into the machine's stops.
#include "stops.h"

#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

#include "support.h"

namespace pw {

// Turns the kernel's per-CPU steal counters into stretches of time in which a CPU was not run. The
// StopWatch constructor starts a thread that samples the counters, and a StopLog joins growth in
// consecutive samples into one Stop. That thread and the callers of stops() share the log, so both
// take lock_ first.
double monotonic_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

std::vector<double> steal_ms(const std::string& stat, const std::vector<int>& cpus) {
  static const double tick = 1000.0 / sysconf(_SC_CLK_TCK);
  std::vector<double> out(cpus.size(), -1);
  for (const std::string& line : fx::split_lines(stat)) {
    std::istringstream in(line);
    std::string name;
    long v[8];
    // The summed "cpu" line falls out by its three-letter name, lines such as "intr" by their
    // prefix.
    if (!(in >> name) || name.size() < 4 || name.compare(0, 3, "cpu") ||
        name.find_first_not_of("0123456789", 3) != std::string::npos)
      continue;
    // user nice system idle iowait irq softirq steal
    for (long& x : v) in >> x;
    if (!in) continue;
    int cpu = std::stoi(name.substr(3));
    for (size_t i = 0; i < cpus.size(); ++i)
      if (cpus[i] == cpu) out[i] = v[7] * tick;
  }
  return out;
}

void StopLog::add(double at, const std::vector<double>& steal) {
  // The first sample has no predecessor and only sets the baseline.
  if (last_.size() == steal.size()) {
    open_.resize(steal.size());
    for (size_t i = 0; i < steal.size(); ++i) {
      Stop& s = open_[i];
      double grew = steal[i] - last_[i];
      if (grew > 0) {
        // Growth began somewhere after the previous sample, so the stop starts there: steal 5 at
        // 1000 and 105 at 1010 give 1000 to 1010 with 100 stolen.
        if (s.stolen == 0) s.from = last_at_;
        s.cpu = cpus_[i];
        s.stolen += grew;
        s.to = at;
        continue;
      }
      if (s.stolen >= least_) done_.push_back(s);
      s = Stop();
    }
  }
  last_at_ = at;
  last_ = steal;
}

std::vector<Stop> StopLog::stops() const {
  std::vector<Stop> out = done_;
  for (const Stop& s : open_)
    if (s.stolen >= least_) out.push_back(s);
  return out;
}

namespace {

std::vector<int> allowed_cpus() {
  cpu_set_t set;
  std::vector<int> out;
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &set)) out.push_back(c);
  return out;
}

}  // namespace

StopWatch::StopWatch(double least) : cpus_(allowed_cpus()), log_(cpus_, least) {
  // Sets the baseline before the thread exists.
  sample();
  thread_ = std::thread([this] {
    while (!done_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      sample();
    }
  });
}

StopWatch::~StopWatch() {
  // The thread notices this only after its sleep and one more sample, so the join waits for both.
  done_ = true;
  thread_.join();
}

void StopWatch::sample() {
  // Read outside the lock, so stops() never waits for the file.
  std::vector<double> steal = steal_ms(fx::read_file("/proc/stat"), cpus_);
  double at = monotonic_ms();
  std::lock_guard<std::mutex> hold(lock_);
  log_.add(at, steal);
}

std::vector<Stop> StopWatch::stops() {
  std::lock_guard<std::mutex> hold(lock_);
  return log_.stops();
}

const Stop* stop_near(const std::vector<Stop>& stops, double at, double before,
                      double after) {
  // Both bounds are inclusive, and the result points into the caller's vector.
  for (const Stop& s : stops)
    if (s.to >= at - before && s.from <= at + after) return &s;
  return nullptr;
}

}  // namespace pw
