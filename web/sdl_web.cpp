// The environment calls SDL 1.2 has and Emscripten's SDL only declares,
// over the C library's environment.
#include <SDL/SDL.h>

#include <cstdlib>

extern "C" {
// Later Emscripten releases make SDL_getenv the C library's getenv by a
// macro; defining it then would replace getenv with itself.
#ifndef SDL_getenv
char* SDL_getenv(const char* name) {
  return std::getenv(name);
}
#endif

int SDL_putenv(const char* variable) {
  // putenv keeps the string itself; the demo's are static.
  return putenv(const_cast<char*>(variable));
}
}
