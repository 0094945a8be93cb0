// asset_check: what a damaged picture or track would do to the libraries is
// caught here first, from the file's own bytes, so that it is reported and
// its layer or track left out instead of crashing or hanging the demo.
#ifndef ASSET_CHECK_H
#define ASSET_CHECK_H

#include <cstdint>
#include <string>

#include "SDL_mixer.h"

// The largest picture the demo takes: on a side, and decoded at 4 bytes a pixel.
const uint32_t kMaxPictureSide = 16384;
const uint64_t kMaxPictureBytes = 256ull << 20;

// "" when the bytes are a PNG whose chunks all lie inside the file and whose
// header gives a size from 1 x 1 up to the limits; else what is wrong.
std::string png_problem(const std::string& bytes);

// "" unless the bytes open with an Ogg Vorbis identification header whose
// rate (8000 to 192000 Hz) or channel count (1 to 8) the mixer cannot take;
// anything else is left to the mixer, which refuses it cleanly.
std::string vorbis_problem(const std::string& bytes);

// The most bytes a file of a kind may hold, and that kind's name in a refusal.
struct file_limit {
  uint64_t bytes;
  const char* kind;
};

// A picture (the font too) at the largest decoded size, stored uncompressed at
// 16 bits a channel: 8 bytes a pixel, twice the decoded limit; 16 MiB more
// covers its rows' filter bytes, the chunks' framing and any text or colour
// profile chunks. No file past that is a picture the demo could take.
const file_limit kPictureFile = {2 * kMaxPictureBytes + (16ull << 20), "a picture file"};

// Vorbis at its highest quality takes under 4 MiB a minute, so this is a quarter
// hour of it, or six minutes of CD-quality WAV, which the mixer takes too; the
// tracks are about a minute each.
const file_limit kTrackFile = {64ull << 20, "a track file"};

enum class file_read { whole, cannot_open, refused };

// Reads the file whole into `bytes` when it is a regular file (a link is
// followed) of at most `limit` bytes. cannot_open leaves SDL's error naming
// the file; refused puts the reason in `why`. Nothing blocks, and no more than
// one byte past the limit is read.
file_read read_file(const char* path, const file_limit& limit, std::string& bytes,
                    std::string& why);

// The one line on standard error for a picture or track left out.
void say_cannot_load(const char* path, const char* why);

#ifdef _WIN32
// SDL's start-up code opens stderr.txt only after the global objects have
// loaded their images, so until the demo's main calls this, the lines wait.
void write_held_lines();
#endif

// The mixer's load of a whole track, after the check: a refused track is
// reported on standard error and gives null, its reason left as SDL's error.
Mix_Chunk* load_track(const char* path);

#endif
