// loader: reading an asset's file within its limits, header first; the
// pictures through the checks, the image library and the conversion to the
// screen's layout; the tracks through the checks and the mixer; the line for
// each file left out.

// Windows' stat otherwise has 32-bit sizes and fails on a file over 2 GiB.
#define _FILE_OFFSET_BITS 64

#include "loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "SDL_image.h"
#include "asset_check.h"

#ifndef O_BINARY
#define O_BINARY 0  // only Windows tells binary files from text
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0  // Windows: no FIFO can take a file's name there
#endif

const file_limit kPictureFile = {2 * kMaxPictureBytes + (16ull << 20), "a picture file",
                                 kPngHeader, png_header_problem};

const file_limit kTrackFile = {
    64ull << 20, "a track file", kOggHeader,
    [](std::string_view head, uint64_t) { return vorbis_problem(head); }};

file_bytes::~file_bytes() {
  std::free(data);
}

bool file_bytes::reserve(size_t n) {
  if (n <= room) return true;
  char* more = static_cast<char*>(std::realloc(data, n));
  if (!more) return false;
  data = more;
  room = n;
  return true;
}

static std::string size_text(uint64_t n) {
  if (n % (1 << 20) == 0) return std::to_string(n >> 20) + " MiB";
  return std::to_string(n) + " bytes";
}

static std::string too_big(const std::string& size, const file_limit& limit) {
  return "it is " + size + "; " + limit.kind + " must be at most " +
         size_text(limit.bytes);
}

static std::string no_memory(uint64_t bytes) {
  return "there is not enough memory to read its " + std::to_string(bytes) + " bytes";
}

// A FIFO would wait for a writer and a device may never end, so only a
// regular file is taken, and only one its size allows.
static std::string kind_problem(const struct stat& st, const file_limit& limit) {
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (size > limit.bytes) return too_big(std::to_string(size) + " bytes", limit);
  return "";
}

// SDL's own words for a file it cannot open, from its own try (the web
// build's SDL sets no error text of ours); should that open it after all,
// nothing is read, and the words are the same.
static file_read cannot_open(const char* path) {
  SDL_RWops* f = SDL_RWFromFile(path, "rb");
  if (f) {
    SDL_RWclose(f);
    SDL_SetError("Couldn't open %s", path);
  }
  return file_read::cannot_open;
}

// Reads on until the end, `until` bytes or one byte past the limit, growing
// the room as the bytes come: a file that grows while read, or holds more
// than its size says, is then refused without being held.
static std::string read_within(int fd, const file_limit& limit, size_t until,
                               file_bytes& bytes) {
  uint64_t most = std::min<uint64_t>(limit.bytes + 1, until);
  while (bytes.size < most) {
    if (bytes.size == bytes.room) {
      uint64_t grown =
          std::min<uint64_t>(bytes.size + std::max<size_t>(bytes.size, 65536), most);
      if (!bytes.reserve(static_cast<size_t>(grown))) return no_memory(grown);
    }
    long n = read(fd, bytes.data + bytes.size, bytes.room - bytes.size);
    if (n <= 0) break;
    bytes.size += static_cast<size_t>(n);
  }
  if (bytes.size <= limit.bytes) return "";
  return too_big("over " + size_text(limit.bytes), limit);
}

// The open file, looked at again in case another took its name after the
// first look (which stands should this one fail); its header read and
// checked, then the rest, room made for it at once.
static std::string read_open(int fd, struct stat& st, const file_limit& limit,
                             file_bytes& bytes) {
  std::string why = fstat(fd, &st) == 0 ? kind_problem(st, limit) : "";
  if (!why.empty()) return why;
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (limit.head > 0) {
    why = read_within(fd, limit, limit.head, bytes);
    if (why.empty()) why = limit.header_problem(bytes.view(), size);
    if (!why.empty()) return why;
  }
  if (!bytes.reserve(static_cast<size_t>(size + 1))) return no_memory(size);
  return read_within(fd, limit, SIZE_MAX, bytes);
}

// Looked at before it is opened, so that opening cannot block or reach a
// device; opened without blocking all the same.
file_read read_file(const char* path, const file_limit& limit, file_bytes& bytes,
                    std::string& why) {
  bytes.size = 0;
  struct stat st;
  if (stat(path, &st) != 0) return cannot_open(path);
  why = kind_problem(st, limit);
  if (!why.empty()) return file_read::refused;
  int fd = open(path, O_RDONLY | O_BINARY | O_NONBLOCK);
  if (fd < 0) return cannot_open(path);
  why = read_open(fd, st, limit, bytes);
  close(fd);
  if (why.empty()) return file_read::whole;
  bytes.size = 0;
  return file_read::refused;
}

#ifdef _WIN32
static bool holding = true;

// Made on first use: the loads run in other files' static constructors.
static std::string& held() {
  static std::string lines;
  return lines;
}

void write_held_lines() {
  holding = false;
  std::fputs(held().c_str(), stderr);
  held().clear();
}
#endif

void say_cannot_load(const char* path, const char* why) {
#ifdef _WIN32
  if (holding) {
    held() += std::string("demo: cannot load ") + path + ": " + why + "\n";
    return;
  }
#endif
  std::fprintf(stderr, "demo: cannot load %s: %s\n", path, why);
}

static SDL_Surface* cannot_load(const char* path, const std::string& why) {
  say_cannot_load(path, why.c_str());
  return nullptr;
}

// Decoded as PNG alone (guessing the format from the content would hand a
// damaged file to any of the library's decoders), and only once its header,
// chunks and libpng's own reading of it have passed: libpng then has nothing
// to say when the library's loader runs it.
SDL_Surface* load_image(const char* path) {
  file_bytes bytes;
  std::string why;
  file_read got = read_file(path, kPictureFile, bytes, why);
  if (got == file_read::cannot_open) return cannot_load(path, SDL_GetError());
  if (got == file_read::whole) why = png_problem(bytes.view());
  if (got == file_read::whole && why.empty()) why = png_decode_problem(bytes.view());
  if (!why.empty()) return cannot_load(path, why);
  SDL_RWops* src = SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size));
  SDL_Surface* s = src ? IMG_LoadPNG_RW(src) : nullptr;
  if (src) SDL_RWclose(src);
  return s ? s : cannot_load(path, SDL_GetError());
}

static bool is_xrgb(const SDL_PixelFormat* f) {
  return f->BitsPerPixel == 32 && f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 &&
         f->Bmask == 0x000000ff && f->Amask == 0;
}

#ifndef __EMSCRIPTEN__  // its canvas reads that byte as alpha
// The classic library converts into the padding byte as 0; SDL3 writes 255
// there, yet compares all 32 bits with a colour key mapped as 0, so no pixel
// would match. Kept 0 here, as SDL_MapRGB gives it on every library.
static void clear_padding(SDL_Surface* s) {
  if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0) return;
  for (int y = 0; y < s->h; ++y) {
    Uint32* row =
        reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < s->w; ++x) row[x] &= 0x00ffffff;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}
#endif

// SDL_ConvertSurface carries a colour key over.
static SDL_Surface* to_xrgb(SDL_Surface* s) {
  SDL_PixelFormat fmt = {};
  fmt.BitsPerPixel = 32;
  fmt.BytesPerPixel = 4;
  fmt.Rmask = 0x00ff0000;
  fmt.Gmask = 0x0000ff00;
  fmt.Bmask = 0x000000ff;
  fmt.Rshift = 16;
  fmt.Gshift = 8;
#ifndef __EMSCRIPTEN__  // its pixel formats carry no per-surface alpha
  fmt.alpha = 255;
#endif
  SDL_Surface* converted = SDL_ConvertSurface(s, &fmt, 0);
#ifndef __EMSCRIPTEN__
  if (converted) clear_padding(converted);
#endif
  return converted;
}

SDL_Surface* load_picture(const char* path) {
  SDL_Surface* s = load_image(path);
  if (s && !is_xrgb(s->format)) {
    SDL_Surface* converted = to_xrgb(s);
    SDL_FreeSurface(s);
    if (!converted)
      return cannot_load(
          path, std::string("its conversion to 32-bit XRGB failed: ") + SDL_GetError());
    s = converted;
  }
  if (s) SDL_SetAlpha(s, 0, 255);
  return s;
}

void set_key(SDL_Surface* s, Uint8 r, Uint8 g, Uint8 b) {
  if (s) SDL_SetColorKey(s, SDL_SRCCOLORKEY, SDL_MapRGB(s->format, r, g, b));
}

static Mix_Chunk* refused_track(const char* path, const std::string& why) {
  say_cannot_load(path, why.c_str());
  SDL_SetError("%s: %s", path, why.c_str());
  return nullptr;
}

// The mixer's own words when it refuses; it gives none when the memory for
// the decoded sound runs out. Without an audio device it refuses every
// track, and the device's own line has said so.
static void mixer_refused(const char* path, std::string_view bytes, uint64_t samples) {
  if (!Mix_QuerySpec(nullptr, nullptr, nullptr)) return;
  std::string why = SDL_GetError();
  if (why.empty()) {
    uint64_t mib = (samples * vorbis_channels(bytes) * 2) >> 20;
    why = "there is not enough memory to decode its " + std::to_string(mib) +
          " MiB of sound";
    SDL_SetError("%s", why.c_str());
  }
  say_cannot_load(path, why.c_str());
}

// A rate of a few hertz overran the mixer's converter, and a track cut short
// played in part; what the checks let pass goes to the mixer as the bytes
// already read. A file that cannot be opened goes to it as the null stream
// SDL's open gives, as the first track's line on standard output expects.
Mix_Chunk* load_track(const char* path) {
  file_bytes bytes;
  std::string why;
  uint64_t samples = 0;
  file_read got = read_file(path, kTrackFile, bytes, why);
  if (got == file_read::cannot_open) {
    say_cannot_load(path, SDL_GetError());
    return Mix_LoadWAV_RW(nullptr, 1);
  }
  if (got == file_read::whole) why = ogg_problem(bytes.view(), &samples);
  if (!why.empty()) return refused_track(path, why);
  // The error is cleared to tell the mixer's silence, and put back after a
  // load that worked: the first track's line may still be to come.
  std::string before = SDL_GetError();
  SDL_ClearError();
  // The chunk is decoded whole before the load returns and frees the source.
  Mix_Chunk* chunk =
      Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data, static_cast<int>(bytes.size)), 1);
  if (!chunk)
    mixer_refused(path, bytes.view(), samples);
  else
    SDL_SetError("%s", before.c_str());
  return chunk;
}
