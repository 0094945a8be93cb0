// Test support: fixture trees, pixels, files and lines, child processes.
#include "support.h"

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fx {

// Builds the fixtures the tests run against and starts programs on them. Images are drawn on SDL
// surfaces in colours computed from position or fixed here, then written through libpng, so a test
// can work out the pixel it expects. make_tree() puts these images and the Ogg stubs into a
// directory, and run() starts a child in such a directory and collects its output through files in
// a TempDir.
const RGB kBackdrop = {40, 60, 90}, kArrow = {250, 200, 20}, kSprite = {200, 30, 30},
          kPortrait = {30, 160, 60}, kStone1 = {120, 120, 130}, kStone2 = {90, 70, 60};

std::string str(RGB c) {
  std::ostringstream o;
  // The casts make the stream print numbers; a Uint8 would come out as a character.
  o << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
  return o.str();
}

std::string str(RGBA c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " +
         std::to_string(c.b) + ", alpha " + std::to_string(c.a) + ")";
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // Copies until the stream ends instead of asking for a size, which files under /proc report as
  // zero.
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  // The temporary stream is closed at the end of this statement, so the bytes can be read back
  // once the function returns.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TempDir::TempDir() {
  std::string tmpl = access("/dev/shm", W_OK) == 0 ? "/dev/shm/demo-test-XXXXXX"
                                                   : "/tmp/demo-test-XXXXXX";
  // mkdtemp() replaces the X's in place, so it needs the string's own writable buffer.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path = tmpl;
}

TempDir::~TempDir() {
  std::string cmd = "rm -rf '" + path + "'";
  // A failure is only printed, as a destructor must not throw.
  if (std::system(cmd.c_str()) != 0)
    std::fprintf(stderr, "could not remove %s\n", path.c_str());
}

SDL_Surface* make_surface(int w, int h, RGB c) {
  // The alpha mask is 0, so the fourth byte of each pixel is unused. The caller owns the surface.
  SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 32, 0xff0000, 0xff00, 0xff, 0);
  fill(s, 0, 0, w, h, c);
  return s;
}

RGBA get_rgba(SDL_Surface* s, int x, int y) {
  const Uint8* p =
      static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  // Three-byte pixels are put together byte by byte, lowest first, because a 32-bit read would
  // reach into the next pixel or past the last one.
  switch (s->format->BytesPerPixel) {
    case 1:
      v = *p;
      break;
    case 2:
      v = *reinterpret_cast<const Uint16*>(p);
      break;
    case 3:
      v = p[0] | p[1] << 8 | p[2] << 16;
      break;
    default:
      v = *reinterpret_cast<const Uint32*>(p);
  }
  RGBA c;
  // Looks up the palette for 8-bit surfaces, and gives alpha 255 where the format has none.
  SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

RGB get(SDL_Surface* s, int x, int y) {
  return get_rgba(s, x, y).rgb();
}

void put(SDL_Surface* s, int x, int y, RGB c) {
  Uint8* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
  *reinterpret_cast<Uint32*>(p) = SDL_MapRGB(s->format, c.r, c.g, c.b);
}

void fill(SDL_Surface* s, int x, int y, int w, int h, RGB c) {
  SDL_Rect r = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
  SDL_FillRect(s, &r, SDL_MapRGB(s->format, c.r, c.g, c.b));
}

void save_png(SDL_Surface* s, const std::string& path, bool rgba, const AlphaAt& alpha) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  // An 8-bit surface keeps its palette and indices.
  SDL_Palette* pal = s->format->BitsPerPixel == 8 ? s->format->palette : nullptr;
  const int bytes = pal ? 1 : rgba ? 4 : 3;
  int type = pal    ? PNG_COLOR_TYPE_PALETTE
             : rgba ? PNG_COLOR_TYPE_RGBA
                    : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, s->w, s->h, 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  if (pal) {
    for (int i = 0; i < pal->ncolors; ++i)
      colours.push_back({pal->colors[i].r, pal->colors[i].g, pal->colors[i].b});
    png_set_PLTE(png, info, colours.data(), pal->ncolors);
  }
  png_write_info(png, info);
  // Rows are packed here, while the surface's rows are pitch bytes apart and may have padding.
  std::vector<png_byte> row(s->w * bytes);
  for (int y = 0; y < s->h; ++y) {
    if (pal) {
      const Uint8* src = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
      // Copies indices, not colours; the PLTE chunk written above gives them their meaning.
      row.assign(src, src + s->w);
      png_write_row(png, row.data());
      continue;
    }
    for (int x = 0; x < s->w; ++x) {
      RGB c = get(s, x, y);
      png_byte* p = &row[x * bytes];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
      if (rgba) p[3] = alpha ? alpha(x, y) : 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

RGB rune_at(int x, int y) {
  // Nothing wraps within 640 by 480: x / 3 reaches 213 and 100 + y / 5 reaches 195. Pixel (300,
  // 200) is (100, 140, 155).
  return {Uint8(x / 3), Uint8(100 + y / 5), Uint8(255 - x / 3)};
}

RGB glyph_colour(int cell) {
  // Cells 0 to 25 stay in range and differ: the last is (235, 75, 77).
  return {Uint8(10 + cell * 9), Uint8(250 - cell * 7), 77};
}

// Takes over the surface and frees it, so callers can pass a new one directly.
static void save(SDL_Surface* s, const std::string& path, bool rgba = true) {
  save_png(s, path, rgba);
  SDL_FreeSurface(s);
}

// A framed block on a key-coloured ground: its edge shows where it was drawn.
static SDL_Surface* keyed(int w, int h, RGB key, RGB body) {
  SDL_Surface* s = make_surface(w, h, key);
  fill(s, 1, 1, w - 2, h - 2, body);
  return s;
}

// Keyed and noisy images are RGBA like the demo's own; the rest RGB, for
// exact colours on the screen.
void make_tree(const std::string& dir) {
  mkdir((dir + "/data").c_str(), 0755);
  SDL_Surface* font = make_surface(15, 26 * 27, {0, 0, 0});
  // Cells are 27 rows apart but only 15 are coloured, leaving 12 black rows under each.
  for (int k = 0; k < 26; ++k) fill(font, 0, 27 * k, 15, 15, glyph_colour(k));
  save(font, dir + "/font.png", false);
  save(make_surface(640, 480, kBackdrop), dir + "/data/mmh.png");
  save(keyed(kArrowW, kArrowH, {0, 0, 0}, kArrow), dir + "/data/arrow.png");
  save(keyed(kSpriteW, kSpriteH, {255, 255, 255}, kSprite), dir + "/data/swastika.png");
  SDL_Surface* rune = make_surface(640, 480, {0, 0, 0});
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) put(rune, x, y, rune_at(x, y));
  save(rune, dir + "/data/riimu.png", false);
  save(keyed(kPortraitW, kPortraitH, {255, 255, 255}, kPortrait),
       dir + "/data/vorlak.png");
  save(make_surface(kStoneW, kStoneH, kStone1), dir + "/data/hautakivi.png", false);
  save(make_surface(kStoneW, kStoneH, kStone2), dir + "/data/velmon_hautakivi.png",
       false);
  for (const char* name : {"pilvikuja.ogg", "viking_rastuvo.ogg"})
    write_file(dir + "/data/" + name, ogg_stub(2, 44100));
}

// One page: "OggS", version 0, its flags, a granule position, serial 1, its
// number, a zero checksum (no check reads it), its segment table, its body.
static std::string ogg_page(char flags, uint64_t granule, char number,
                            const std::string& body) {
  // The explicit length keeps the version's zero byte, at which a plain literal would end.
  std::string page = std::string("OggS\0", 5) + flags;
  // Lowest byte first: 44100 is 0xAC44, so it becomes 44 AC and six zeros.
  for (int i = 0; i < 8; ++i) page += static_cast<char>(granule >> 8 * i);
  page += std::string("\x01\0\0\0", 4) + number + std::string(3, '\0');
  // One segment whose length is a single byte, so a body must stay under 255 bytes; 255 would mean
  // that the packet goes on.
  page += std::string(4, '\0') + '\x01' + static_cast<char>(body.size());
  return page + body;
}

std::string ogg_stub(unsigned channels, uint32_t rate, bool ended) {
  std::string id = std::string(1, '\x01') + "vorbis" + std::string(4, '\0');
  id += static_cast<char>(channels);
  for (int i = 0; i < 4; ++i) id += static_cast<char>(rate >> 8 * i);
  // The fields so far take 16 bytes, and zeros fill the header up to its 30.
  id += std::string(30 - id.size(), '\0');
  // Flag 2 marks the stream's first page and 4 its last.
  return ogg_page(2, 0, 0, id) + ogg_page(ended ? 4 : 0, 44100, 1, "the sound");
}

Run run(const std::string& exe, const std::string& cwd,
        const std::map<std::string, std::string>& env) {
  TempDir io;
  pid_t pid = fork();
  if (pid == 0) {
    // _exit() leaves the parent's exit handlers and unflushed output alone in the child.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Set after the dummy drivers, so that `env` can replace them.
    for (const auto& kv : env) setenv(kv.first.c_str(), kv.second.c_str(), 1);
    if (!freopen((io / "out").c_str(), "w", stdout) ||
        !freopen((io / "err").c_str(), "w", stderr))
      _exit(126);
    // A relative `exe` is looked up from `cwd`, as the directory has already changed.
    execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  Run r;
  // A child ended by signal 11 gives 139.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = read_file(io / "out");
  r.err = read_file(io / "err");
  return r;
}

}  // namespace fx
