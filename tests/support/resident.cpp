// Preloaded into what serves the demo in a real-time test (its X server,
// window manager and sound servers, the recorder): their memory stays
// resident, as a desktop's own servers stay warm. A kernel that pages out
// memory left untouched for a minute (as DAMON's reclaim does) makes a
// program fetch its code back from the disk when it next needs it, and with
// the build steps keeping the disk busy that stalled runs for seconds. Never
// into the demo, which runs as on a viewer's desktop. Only without a limit
// on locked memory (root): under one, every later allocation past it would
// fail.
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
