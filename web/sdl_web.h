// Included before every source of the browser build. Emscripten's SDL 1.2
// keeps its SDL_RWops as numbers into a JavaScript table, so the header's
// macros that call through the struct would jump nowhere; these name the
// functions of library_web.js instead. It also has no PNG-only loader, and
// its headers do not declare the SDL 1.2 key state.
#ifndef SDL_WEB_H
#define SDL_WEB_H

#include <SDL/SDL.h>
#include <SDL/SDL_image.h>

#ifdef __cplusplus
extern "C" {
#endif
int web_rw_read(SDL_RWops* rw, void* ptr, int size, int n);
int web_rw_close(SDL_RWops* rw);
// Provided by its JavaScript, though its headers no longer declare it.
Uint8* SDL_GetKeyState(int* numkeys);
#ifdef __cplusplus
}
#endif

#undef SDL_RWread
#undef SDL_RWclose
#define SDL_RWread(ctx, ptr, size, n) web_rw_read(ctx, ptr, size, n)
#define SDL_RWclose(ctx) web_rw_close(ctx)
// The pictures are PNG; the browser build decodes every image with stb_image.
#define IMG_LoadPNG_RW(src) IMG_Load_RW(src, 0)

#endif
