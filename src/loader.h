// loader: a picture, the font and a track, from the file to what the scenes
// keep. A file that cannot be used is named on standard error with its
// reason, once per attempt, and treated as missing; nothing in loading ends
// the program, not even memory running short.
#ifndef LOADER_H
#define LOADER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "SDL.h"
#include "SDL_mixer.h"

// The most bytes a file of a kind may hold, and that kind's name in a
// refusal; the check of its first `head` bytes, given the file's size, before
// the rest is read.
struct file_limit {
  uint64_t bytes;
  const char* kind;
  size_t head;
  std::string (*header_problem)(std::string_view head, uint64_t file_size);
};

// A picture (the font too) at the largest decoded size, stored uncompressed at
// 16 bits a channel: 8 bytes a pixel, twice the decoded limit; 16 MiB more
// covers its rows' filter bytes, the chunks' framing and any text or colour
// profile chunks. No file past that is a picture the demo could take; its
// header then bounds it by the picture's own size.
extern const file_limit kPictureFile;

// The demo plays a track for 40 s at most, but the mixer decodes it whole
// before the first frame. Vorbis at its highest quality takes under 4 MiB a
// minute, so this is a quarter hour of it; the tracks are about a minute each.
extern const file_limit kTrackFile;

// A file's bytes, in memory of their own: an allocation that fails is a
// refusal, never an exception.
struct file_bytes {
  char* data = nullptr;
  size_t size = 0;
  size_t room = 0;

  file_bytes() = default;
  file_bytes(const file_bytes&) = delete;
  file_bytes& operator=(const file_bytes&) = delete;
  ~file_bytes();
  bool reserve(size_t n);  // false when memory is short
  std::string_view view() const { return {data, size}; }
};

enum class file_read { whole, cannot_open, refused };

// Reads the file whole into `bytes` when it is a regular file (a link is
// followed) of at most `limit` bytes, whose header passes. cannot_open leaves
// SDL's error naming the file; refused puts the reason in `why` and keeps no
// bytes. Nothing blocks, and no more than one byte past the limit is read.
file_read read_file(const char* path, const file_limit& limit, file_bytes& bytes,
                    std::string& why);

// The one line on standard error for a picture or track left out.
void say_cannot_load(const char* path, const char* why);

#ifdef _WIN32
// SDL's start-up code opens stderr.txt only after the global objects have
// loaded their images, so until the demo's main calls this, the lines wait.
void write_held_lines();
#endif

// A PNG picture as its file holds it, after the checks; null, with its line
// written, when it cannot be used.
SDL_Surface* load_image(const char* path);

// The same, in the screen's 32-bit XRGB layout with per-pixel alpha off: a
// blit of a whole picture is then a plain copy instead of SDL's per-pixel
// converter, the noise's four-byte stores fit, and noise stored without
// alpha bits still shows.
SDL_Surface* load_picture(const char* path);

// Makes colour (r, g, b) of a loaded picture transparent.
void set_key(SDL_Surface* s, Uint8 r, Uint8 g, Uint8 b);

// The mixer's load of a whole track, after the checks: a track that cannot be
// used gives null and its line, its reason left as SDL's error.
Mix_Chunk* load_track(const char* path);

#endif
