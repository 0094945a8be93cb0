// Preloaded into what a real-time test starts (the demo, its X server,
// window manager, compositor and sound servers): their memory stays
// resident. A kernel that pages out memory left untouched for a minute (as
// DAMON's reclaim does) makes a demo fetch its code back from the disk when
// a scene first needs it, and with the build steps keeping the disk busy
// that stalled demos for seconds. Only without a limit on locked memory
// (root): under one, every later allocation past it would fail.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int lock_all() {
  rlimit r{};
  bool unlimited = getrlimit(RLIMIT_MEMLOCK, &r) == 0 && r.rlim_cur == RLIM_INFINITY;
  return geteuid() == 0 || unlimited ? mlockall(MCL_CURRENT | MCL_FUTURE) : 0;
}

[[maybe_unused]] const int kLocked = lock_all();

}  // namespace
