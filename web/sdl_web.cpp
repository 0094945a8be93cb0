// The environment calls SDL 1.2 has and Emscripten's SDL only declares,
// over the C library's environment.
#include <cstdlib>

extern "C" {
char* SDL_getenv(const char* name) {
  return std::getenv(name);
}

int SDL_putenv(const char* variable) {
  // putenv keeps the string itself; the demo's are static.
  return putenv(const_cast<char*>(variable));
}
}
