// When the virtual machine did not run the test's CPUs, from the steal time
// the kernel counts per CPU in /proc/stat. A sound server that is not run
// for 100 ms loses what it had buffered; such a loss is the machine's.
#ifndef PIPEWIRE_STOPS_H
#define PIPEWIRE_STOPS_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pw {

struct Stop {
  int cpu = 0;
  double from = 0, to = 0;  // monotonic ms of the samples around it
  double stolen = 0;        // ms the CPU was not run in between
};

// Each CPU's steal time in ms, in the order of `cpus`, from the text of
// /proc/stat; -1 for a CPU the text does not list.
std::vector<double> steal_ms(const std::string& stat, const std::vector<int>& cpus);

// Samples in, stops out: a run of samples over which a CPU's steal grew
// without a pause is one stop, kept when it adds up to `least` ms or more.
class StopLog {
 public:
  StopLog(std::vector<int> cpus, double least) : cpus_(std::move(cpus)), least_(least) {}
  // Steal in ms at monotonic ms `at`, in the order of the CPUs.
  void add(double at, const std::vector<double>& steal);
  std::vector<Stop> stops() const;  // those still growing too

 private:
  std::vector<int> cpus_;
  double least_;
  double last_at_ = 0;
  std::vector<double> last_;
  std::vector<Stop> done_;
  std::vector<Stop> open_;  // per CPU, the stretch still growing
};

// Samples the CPUs this process may run on every 10 ms, from construction
// to destruction.
class StopWatch {
 public:
  explicit StopWatch(double least);
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;
  std::vector<Stop> stops();  // so far

 private:
  void sample();
  std::vector<int> cpus_;
  StopLog log_;
  std::mutex lock_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

// The first stop that ends after `at - before` and begins before `at + after`,
// or nullptr.
const Stop* stop_near(const std::vector<Stop>& stops, double at, double before,
                      double after);

double monotonic_ms();

}  // namespace pw

#endif
