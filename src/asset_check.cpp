// asset_check: a PNG's chunk layout and size, and an Ogg Vorbis track's rate
// and channels, read from the bytes before any decoder sees them.

// Windows' stat otherwise has 32-bit sizes and fails on a file over 2 GiB.
#define _FILE_OFFSET_BITS 64

#include "asset_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "SDL.h"

#ifndef O_BINARY
#define O_BINARY 0  // only Windows tells binary files from text
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0  // Windows: no FIFO can take a file's name there
#endif

static uint32_t be32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<unsigned char>(b[at + 3]);
}

static uint32_t le32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<unsigned char>(b[at]);
}

static std::string size_problem(uint32_t w, uint32_t h) {
  uint64_t decoded = uint64_t{w} * h * 4;
  if (w >= 1 && h >= 1 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
      decoded <= kMaxPictureBytes)
    return "";
  return "its size is " + std::to_string(w) + " x " + std::to_string(h) +
         "; a picture must be 1 x 1 to " + std::to_string(kMaxPictureSide) + " x " +
         std::to_string(kMaxPictureSide) + " and at most " +
         std::to_string(kMaxPictureBytes >> 20) + " MiB decoded";
}

std::string png_problem(const std::string& bytes) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (bytes.compare(0, 8, kSignature, 8) != 0) return "not a PNG image";
  // Each chunk: length, type, data, CRC; the decoder trusts the lengths.
  for (size_t at = 8; at < bytes.size();) {
    if (bytes.size() - at < 12)
      return "a chunk at byte " + std::to_string(at) + " is cut short";
    uint32_t length = be32(bytes, at);
    std::string type = bytes.substr(at + 4, 4);
    if (length > bytes.size() - at - 12)
      return "the " + type + " chunk at byte " + std::to_string(at) + " claims " +
             std::to_string(length) + " bytes, past the end of the file (" +
             std::to_string(bytes.size()) + " bytes)";
    if (at == 8 && (type != "IHDR" || length < 8)) return "it does not begin with IHDR";
    if (at == 8) {
      std::string size = size_problem(be32(bytes, at + 8), be32(bytes, at + 12));
      if (!size.empty()) return size;
    }
    if (type == "IEND") break;
    at += 12 + static_cast<size_t>(length);
  }
  return "";
}

std::string vorbis_problem(const std::string& bytes) {
  // The first page: "OggS", 27 header bytes, its segment table, then the
  // first packet: 1, "vorbis", version, channels, rate.
  if (bytes.size() < 27 || bytes.compare(0, 4, "OggS") != 0) return "";
  size_t packet = 27 + static_cast<unsigned char>(bytes[26]);
  if (bytes.size() < packet + 16 || bytes[packet] != 1 ||
      bytes.compare(packet + 1, 6, "vorbis") != 0)
    return "";
  unsigned channels = static_cast<unsigned char>(bytes[packet + 11]);
  uint32_t rate = le32(bytes, packet + 12);
  if (rate < 8000 || rate > 192000)
    return "its sample rate is " + std::to_string(rate) +
           " Hz; a track must be 8000 to 192000 Hz";
  if (channels < 1 || channels > 8)
    return "it has " + std::to_string(channels) + " channels; a track must have 1 to 8";
  return "";
}

static std::string size_text(uint64_t n) {
  if (n % (1 << 20) == 0) return std::to_string(n >> 20) + " MiB";
  return std::to_string(n) + " bytes";
}

static std::string too_big(const std::string& size, const file_limit& limit) {
  return "it is " + size + "; " + limit.kind + " must be at most " +
         size_text(limit.bytes);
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

// Up to one byte past the limit: a file that grows while read, or holds more
// than its size says, is then refused without being held.
static bool read_within(int fd, uint64_t limit, std::string& bytes) {
  char buf[65536];
  for (long n; bytes.size() <= limit; bytes.append(buf, n)) {
    uint64_t room = limit + 1 - bytes.size();
    n = read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n <= 0) return true;
  }
  return false;
}

// The open file, looked at again in case another took its name after the
// first look (which stands should this one fail), then read within the limit.
static std::string read_open(int fd, struct stat& st, const file_limit& limit,
                             std::string& bytes) {
  std::string why = fstat(fd, &st) == 0 ? kind_problem(st, limit) : "";
  if (!why.empty()) return why;
  bytes.reserve(static_cast<size_t>(st.st_size));
  if (read_within(fd, limit.bytes, bytes)) return "";
  bytes.clear();
  bytes.shrink_to_fit();
  return too_big("over " + size_text(limit.bytes), limit);
}

// Looked at before it is opened, so that opening cannot block or reach a
// device; opened without blocking all the same.
file_read read_file(const char* path, const file_limit& limit, std::string& bytes,
                    std::string& why) {
  bytes.clear();
  struct stat st;
  if (stat(path, &st) != 0) return cannot_open(path);
  why = kind_problem(st, limit);
  if (!why.empty()) return file_read::refused;
  int fd = open(path, O_RDONLY | O_BINARY | O_NONBLOCK);
  if (fd < 0) return cannot_open(path);
  why = read_open(fd, st, limit, bytes);
  close(fd);
  return why.empty() ? file_read::whole : file_read::refused;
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

// A rate of a few hertz overran the mixer's converter; everything the check
// lets pass goes to the mixer as the bytes already read. A file that cannot
// be opened goes to it as the null stream SDL's open gives, the error naming
// the file, so it is refused as a missing one always was.
Mix_Chunk* load_track(const char* path) {
  std::string bytes, why;
  file_read got = read_file(path, kTrackFile, bytes, why);
  if (got == file_read::cannot_open) return Mix_LoadWAV_RW(nullptr, 1);
  if (got == file_read::whole) why = vorbis_problem(bytes);
  if (!why.empty()) {
    say_cannot_load(path, why.c_str());
    SDL_SetError("%s: %s", path, why.c_str());
    return nullptr;
  }
  // The chunk is decoded whole before the load returns and frees the source.
  return Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())),
                        1);
}
