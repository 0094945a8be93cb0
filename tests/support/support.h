// Test support: temporary run-time trees with small fixture images, pixel
// access on real surfaces, files and lines, and running the demo as a child
// process.
#ifndef SUPPORT_H
#define SUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "SDL.h"

namespace fx {

struct RGB {
  Uint8 r, g, b;
  bool operator==(const RGB& o) const { return r == o.r && g == o.g && b == o.b; }
};
std::string str(RGB c);  // "(r, g, b)" for failure messages

struct RGBA {
  Uint8 r, g, b, a;
  RGB rgb() const { return {r, g, b}; }
};
std::string str(RGBA c);  // "(r, g, b, alpha a)"

// A whole file's bytes ("" when it cannot be read), a file written whole,
// and text split at "\n"
// with no empty line after a final "\n".
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
std::vector<std::string> split_lines(const std::string& text);

// A fresh directory under /tmp, removed with everything in it.
// A fresh folder, removed with everything in it. In memory where the system
// has /dev/shm: a real run's files written there (a recorded mix, Wine's
// output) never wait for a disk that a build keeps busy.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

SDL_Surface* make_surface(int w, int h, RGB fill);  // 32-bit XRGB
RGB get(SDL_Surface* s, int x, int y);              // any depth
RGBA get_rgba(SDL_Surface* s, int x, int y);        // any depth, with alpha
void put(SDL_Surface* s, int x, int y, RGB c);      // 32-bit only
void fill(SDL_Surface* s, int x, int y, int w, int h, RGB c);

// Writes s as a PNG, opaque unless `alpha` gives RGBA pixels their own. RGBA
// loads back as 32 bits with per-pixel alpha on, as the demo's noisy and keyed
// images are; RGB as 24 bits, which blits copy exactly (an opaque per-pixel
// alpha blit may be off by one level). An 8-bit surface keeps its palette.
using AlphaAt = std::function<Uint8(int x, int y)>;
void save_png(SDL_Surface* s, const std::string& path, bool rgba = true,
              const AlphaAt& alpha = nullptr);

// The fixture images, recognisable pixel by pixel in the tests.
extern const RGB kBackdrop, kArrow, kSprite, kPortrait, kStone1, kStone2;
RGB rune_at(int x, int y);   // the rune fixture's pixel at (x, y)
RGB glyph_colour(int cell);  // colour of the fixture font's cell `cell`
const int kArrowW = 40, kArrowH = 60, kSpriteW = 81, kSpriteH = 18;
const int kPortraitW = 50, kPortraitH = 80, kStoneW = 100, kStoneH = 150;

// Writes font.png, data/*.png and placeholder data/*.ogg under dir.
void make_tree(const std::string& dir);

// An Ogg Vorbis track's skeleton: a first page with its identification
// header (`channels`, `rate`), then a page of 44100 samples, the stream's
// last unless `ended` is false. What the checks read, though no decoder
// could play it: a placeholder for the fake mixer.
std::string ogg_stub(unsigned channels, uint32_t rate, bool ended = true);

struct Run {
  int status = -1;  // exit status, or 128 + signal
  std::string out, err;
};
// Runs `exe` in `cwd` with the extra environment `env` (dummy drivers are set
// unless env names others).
Run run(const std::string& exe, const std::string& cwd,
        const std::map<std::string, std::string>& env = {});

}  // namespace fx

#endif
