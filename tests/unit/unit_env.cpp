// Every unit test draws on SDL's dummy drivers, never a real display or the
// text-terminal fallback.
#include <cstdlib>

namespace {
struct DummyDrivers {
  DummyDrivers() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
} dummy_drivers;
}  // namespace
