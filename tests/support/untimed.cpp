// Linked into the test programs that time nothing (in-process, virtual-time,
// the assets' and the video's checks): each lowers its own priority as it
// starts, and so do the programs it runs, so that under make test the real
// runs beside them keep their pace.
#include <sys/resource.h>

namespace {

constexpr int kLow = 15;

int lowered() {
  int now = getpriority(PRIO_PROCESS, 0);
  return now < kLow ? setpriority(PRIO_PROCESS, 0, kLow) : 0;
}

[[maybe_unused]] const int kLowered = lowered();

}  // namespace
