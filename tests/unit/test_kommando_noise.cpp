// Scene 1's opening phase on real surfaces: the switch to the sweep, the noise
// in the screen, the backdrop and the arrow, the bobbing arrow, missing images.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "SDL.h"
#include "checks.h"
#include "font.h"
#include "kommando.h"
#include "scene_one.h"
#include "sim_sdl.h"
#include "support.h"

extern SDL_Surface* screen;
extern int skene;
extern kommando Kommando;
extern font Font;
void skene1();

namespace {

const fx::RGB kBlack = {0, 0, 0}, kWhite = {255, 255, 255};
const unsigned kSeed = 12345;

using fx::expect_screen;
using fx::inside;
using fx::Picture;
using Raw = std::vector<Uint32>;  // a 32-bit surface's pixel values, row by row

Raw raw(SDL_Surface* s) {
  Raw r;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      r.push_back(*reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) +
                                             y * s->pitch + x * 4));
  return r;
}

void expect_raw(SDL_Surface* s, const Raw& want, const char* what) {
  Raw got = raw(s);
  int bad = 0;
  std::ostringstream first;
  for (size_t i = 0; i < want.size(); ++i)
    if (got[i] != want[i] && bad++ == 0)
      first << "(" << i % s->w << ", " << i / s->w << "): expected 0x" << std::hex
            << want[i] << ", got 0x" << got[i];
  EXPECT_EQ(bad, 0) << what << ": " << bad << " wrong pixels, first " << first.str();
}

void expect_pixel(int x, int y, fx::RGB want, const char* what) {
  EXPECT_EQ(fx::str(fx::get(screen, x, y)), fx::str(want))
      << what << " at screen (" << x << ", " << y << ")";
}

class Opening : public SceneOne {
 protected:
  // A frame of the opening phase at phase time e; the demo clock is start + e.
  void frame_at(uint32_t start, uint32_t e) {
    Kommando.start_ticks = start;
    sim::st().now = start + e;
    Kommando.piirra();
  }
};

// --- The switch to the sweep ---------------------------------------------

struct CaptionProbe {
  int x, y;
  char letter;  // the caption's glyph on top at (x, y)
};
// Captions 1 to 3 overlap: each later one covers the one before.
const CaptionProbe kCaptionProbes[] = {{5, 5, 'k'},   {55, 5, 'd'},   {95, 5, 'h'},
                                       {527, 9, 'p'}, {527, 31, 'k'}, {527, 53, 'r'},
                                       {527, 75, 'n'}};

void load_font(const std::string& dir) {
  inside(dir, [] { Font = font(); });
  for (const char* t :
       {"korpane", "drumo", "halminkatro", "pelmuri", "kesk", "rohmo", "nuvi"})
    Font.text(t);
}

int backdrop_pixels_in_row(int y) {
  int n = 0;
  for (int x = 0; x < 640; ++x) n += fx::get(screen, x, y) == fx::kBackdrop;
  return n;
}

TEST_F(Opening, FifteenSecondsIsStillTheOpeningPhase) {
  load();
  load_font(tree.path);
  Kommando.start_ticks = 1000;
  sim::st().now = 1000 + 15000;
  fx::fill(screen, 0, 0, 640, 480, kGround);
  skene1();
  EXPECT_EQ(Kommando.phase, 666);
  EXPECT_EQ(Kommando.start_ticks, 1000u);
  EXPECT_TRUE(Kommando.piirranx());
  // The backdrop covers the screen, bar a few noise dots.
  EXPECT_GT(backdrop_pixels_in_row(470), 600) << "backdrop not drawn";
  for (const CaptionProbe& p : kCaptionProbes)
    expect_pixel(p.x, p.y, fx::glyph_colour(p.letter - 'a'), "caption letter");
}

TEST_F(Opening, OneMillisecondLaterTheSwitchFrameSweepsWithoutCaptions) {
  load();
  load_font(tree.path);
  Kommando.start_ticks = 1000;
  // The scene's end test and the phase test read 15001 ms into the phase; the
  // sweep's origin is the next reading; the sprites then see 4200 ms, where
  // both columns stand at x = 320.
  sim::st().readings = {1000 + 15001, 1000 + 15001, 20000};
  sim::st().now = 20000 + 4200;
  fx::fill(screen, 0, 0, 640, 480, kGround);
  testing::internal::CaptureStdout();
  skene1();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no reveal at 4200 ms";
  EXPECT_EQ(Kommando.phase, 667);
  EXPECT_EQ(Kommando.start_ticks, 20000u);
  EXPECT_FALSE(Kommando.piirranx());
  expect_pixel(330, 5, fx::kSprite, "row 0's sprite");
  expect_pixel(600, 470, kGround, "no backdrop");
  for (const CaptionProbe& p : kCaptionProbes)
    EXPECT_FALSE(fx::get(screen, p.x, p.y) == fx::glyph_colour(p.letter - 'a'))
        << "caption drawn at (" << p.x << ", " << p.y << ")";
}

TEST_F(Opening, TheSweepPhaseNeverRestarts) {
  load();
  Kommando.phase = 667;
  testing::internal::CaptureStdout();
  frame_at(1000, 16000);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Kommando.phase, 667);
  EXPECT_EQ(Kommando.start_ticks, 1000u)
      << "a phase time above 15000 restarted the sweep";
  expect_pixel(300, 300, fx::rune_at(300, 300), "the rune, fully uncovered");
}

// --- When the noise draws ------------------------------------------------

struct DrawCase {
  const char* name;
  std::vector<uint32_t> readings;  // phase times, one per clock read, before `e`
  uint32_t e;                      // the phase time every later read sees
  int draws;                       // rand calls the frame must make
};
void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << c.name;
}

class NoiseDraws : public Opening, public testing::WithParamInterface<DrawCase> {};

TEST_P(NoiseDraws, NineRandCallsPerDrawingPass) {
  const DrawCase& c = GetParam();
  load();
  const uint32_t start = 5000;
  for (uint32_t r : c.readings) sim::st().readings.push_back(start + r);
  Raw backdrop = raw(Kommando.images[1].surface), arrow = raw(Kommando.images[2].surface);
  srand(kSeed);
  frame_at(start, c.e);
  int after = rand();
  srand(kSeed);
  for (int k = 0; k < c.draws; ++k) rand();
  EXPECT_EQ(after, rand()) << "the frame did not make exactly " << c.draws
                           << " rand calls";
  EXPECT_TRUE(sim::st().readings.empty()) << "clock readings left unread";
  if (c.draws == 0) {
    expect_raw(Kommando.images[1].surface, backdrop, "backdrop");
    expect_raw(Kommando.images[2].surface, arrow, "arrow");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Opening, NoiseDraws,
    testing::Values(DrawCase{"TwoSecondsDrawsNothing", {}, 2000, 0},
                    DrawCase{"JustAfterTwoSecondsEveryPassDraws", {}, 2001, 1000 * 9},
                    // Phase test 4; passes 0 and 1 see bounds 4 and 100 and draw
                    // at 2001; pass 2 sees bound 4 and stops.
                    DrawCase{"BoundAndThresholdAreReadEveryPass",
                             {4, 4, 2001, 100, 2001, 4},
                             4,
                             2 * 9}),
    fx::ByName());

// --- Where the noise lands ----------------------------------------------

enum class Files { Rgba, Rgb, Palette };
enum class Lock { NotNeeded, Granted, Refused };

struct NoiseCase {
  const char* name;
  Files files;
  Lock lock;
};
void PrintTo(const NoiseCase& c, std::ostream* os) {
  *os << c.name;
}

const int kBackdropW = 320, kBackdropH = 240;  // leaves three quarters of the screen bare

// An 8-bit image with a two-colour palette: `ground` with a `body` inside a
// one-pixel frame, saved as a palette PNG.
void save_palette_image(const std::string& path, int w, int h, fx::RGB ground,
                        fx::RGB body) {
  SDL_Surface* s = SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
  SDL_Color colours[2] = {{ground.r, ground.g, ground.b, 0}, {body.r, body.g, body.b, 0}};
  SDL_SetColors(s, colours, 0, 2);
  SDL_Rect all = {0, 0, Uint16(w), Uint16(h)},
           inner = {1, 1, Uint16(w - 2), Uint16(h - 2)};
  SDL_FillRect(s, &all, 0);
  SDL_FillRect(s, &inner, 1);
  fx::save_png(s, path);
  SDL_FreeSurface(s);
}

void save_rgb_image(const std::string& path, int w, int h, fx::RGB ground, fx::RGB body,
                    bool rgba) {
  SDL_Surface* s = fx::make_surface(w, h, ground);
  fx::fill(s, 1, 1, w - 2, h - 2, body);
  fx::save_png(s, path, rgba);
  SDL_FreeSurface(s);
}

// Backdrop and arrow in the case's file format; the arrow on its black key.
void write_noisy_images(const fx::TempDir& tree, Files files) {
  std::string mmh = tree / "data/mmh.png", arrow = tree / "data/arrow.png";
  if (files == Files::Palette) {
    save_palette_image(mmh, kBackdropW, kBackdropH, fx::kBackdrop, fx::kBackdrop);
    save_palette_image(arrow, fx::kArrowW, fx::kArrowH, kBlack, fx::kArrow);
    return;
  }
  bool rgba = files == Files::Rgba;
  save_rgb_image(mmh, kBackdropW, kBackdropH, fx::kBackdrop, fx::kBackdrop, rgba);
  save_rgb_image(arrow, fx::kArrowW, fx::kArrowH, kBlack, fx::kArrow, rgba);
}

struct Dot {
  int x, y;
  bool white;
};
struct Noise {
  std::vector<Dot> screen, backdrop, arrow;
};

// The draws of `passes` drawing passes from `seed`: colour, row and column for
// the screen, then the backdrop, then the arrow.
Noise replay(unsigned seed, int passes, SDL_Surface* backdrop, SDL_Surface* arrow) {
  srand(seed);
  auto draw = [](std::vector<Dot>& into, int w, int h) {
    bool white = rand() % 2 == 1;
    int y = rand() % h;
    int x = rand() % w;
    into.push_back({x, y, white});
  };
  Noise n;
  for (int p = 0; p < passes; ++p) {
    draw(n.screen, 640, 480);
    draw(n.backdrop, backdrop->w, backdrop->h);
    draw(n.arrow, arrow->w, arrow->h);
  }
  return n;
}

void apply(Raw& pixels, int w, const std::vector<Dot>& dots, const SDL_PixelFormat* fmt) {
  for (const Dot& d : dots) {
    Uint8 v = d.white ? 255 : 0;
    pixels[d.y * w + d.x] = SDL_MapRGB(fmt, v, v, v);
  }
}

fx::RGB rgb(Uint32 v, const SDL_PixelFormat* fmt) {
  fx::RGB c;
  SDL_GetRGB(v, const_cast<SDL_PixelFormat*>(fmt), &c.r, &c.g, &c.b);
  return c;
}

class NoiseLanding : public Opening, public testing::WithParamInterface<NoiseCase> {};

TEST_P(NoiseLanding, WhereTheSeededDrawsPutIt) {
  const NoiseCase& c = GetParam();
  write_noisy_images(tree, c.files);
  load();
  SDL_Surface* backdrop = Kommando.images[1].surface;
  SDL_Surface* arrow = Kommando.images[2].surface;
  ASSERT_TRUE(backdrop && arrow);
  for (SDL_Surface* s : {backdrop, arrow}) {
    ASSERT_EQ(s->format->BitsPerPixel, 32) << "a noisy image must hold four-byte pixels";
    EXPECT_FALSE(s->flags & SDL_SRCALPHA) << "per-pixel alpha would hide the noise";
    // The screen's own layout, so the backdrop's blit is a plain copy.
    EXPECT_EQ(s->format->Rmask, screen->format->Rmask);
    EXPECT_EQ(s->format->Bmask, screen->format->Bmask);
    EXPECT_EQ(s->format->Amask, 0u);
  }
  ASSERT_TRUE(arrow->flags & SDL_SRCCOLORKEY);

  Raw want_backdrop = raw(backdrop), want_arrow = raw(arrow);
  fx::fill(screen, 0, 0, 640, 480, kGround);
  const Uint32 plain_flags = screen->flags;
  if (c.lock != Lock::NotNeeded)
    screen->flags |= SDL_HWSURFACE;  // SDL_MUSTLOCK now holds
  sim::st().fail_lock = c.lock == Lock::Refused;
  srand(kSeed);
  frame_at(1000, 2100);  // 1050 drawing passes
  screen->flags = plain_flags;

  const int locks = c.lock == Lock::NotNeeded ? 0 : 1;
  EXPECT_EQ(sim::st().locks, locks);
  EXPECT_EQ(sim::st().unlocks, c.lock == Lock::Granted ? 1 : 0);
  EXPECT_EQ(screen->locked, 0) << "screen left locked";

  // The backdrop's noise is mapped through the screen's format, the arrow's
  // through its own.
  Noise n = replay(kSeed, 1050, backdrop, arrow);
  apply(want_backdrop, backdrop->w, n.backdrop, screen->format);
  apply(want_arrow, arrow->w, n.arrow, arrow->format);
  expect_raw(backdrop, want_backdrop, "backdrop");
  expect_raw(arrow, want_arrow, "arrow");

  // Screen noise first, the backdrop over it, then the arrow, whose black is
  // its key.
  Picture want(640 * 480, kGround);
  if (c.lock != Lock::Refused)
    for (const Dot& d : n.screen) want[d.y * 640 + d.x] = d.white ? kWhite : kBlack;
  for (int y = 0; y < backdrop->h; ++y)
    for (int x = 0; x < backdrop->w; ++x)
      want[y * 640 + x] = rgb(want_backdrop[y * backdrop->w + x], backdrop->format);
  const int ax = 500, ay = Kommando.images[2].y;
  for (int y = 0; y < arrow->h; ++y)
    for (int x = 0; x < arrow->w; ++x) {
      fx::RGB p = rgb(want_arrow[y * arrow->w + x], arrow->format);
      if (!(p == kBlack)) want[(ay + y) * 640 + ax + x] = p;
    }
  expect_screen(want, "noise frame");
}

INSTANTIATE_TEST_SUITE_P(
    Opening, NoiseLanding,
    testing::Values(
        NoiseCase{"RgbaImages", Files::Rgba, Lock::NotNeeded},
        NoiseCase{"ScreenMustBeLocked", Files::Rgba, Lock::Granted},
        NoiseCase{"LockRefusedLeavesOutTheScreenNoise", Files::Rgba, Lock::Refused},
        NoiseCase{"RgbImagesBecome32Bits", Files::Rgb, Lock::NotNeeded},
        NoiseCase{"PaletteImagesBecome32Bits", Files::Palette, Lock::NotNeeded}),
    fx::ByName());

// Black noise in the arrow is its key: a hole for good; white noise a dot.
TEST_F(Opening, ArrowNoiseMakesLastingHolesAndWhiteDots) {
  load();
  SDL_Surface* arrow = Kommando.images[2].surface;
  ASSERT_TRUE(arrow);
  srand(kSeed);
  frame_at(1000, 2100);
  // A frame without noise: what the arrow shows now it keeps from before.
  const fx::RGB ground2 = {99, 11, 44};
  const uint32_t clock = 7000;
  SDL_Surface* backdrop = Kommando.images[1].surface;
  Kommando.images[1].surface = nullptr;  // leave the ground bare beneath the arrow
  fx::fill(screen, 0, 0, 640, 480, ground2);
  frame_at(clock, 0);
  const int ay = Kommando.images[2].y;
  int holes = 0, dots = 0;
  for (int y = 1; y < fx::kArrowH - 1; ++y)
    for (int x = 1; x < fx::kArrowW - 1; ++x) {
      fx::RGB in_arrow = fx::get(arrow, x, y), shown = fx::get(screen, 500 + x, ay + y);
      fx::RGB want = in_arrow == kBlack ? ground2 : in_arrow;
      holes += in_arrow == kBlack;
      dots += in_arrow == kWhite;
      ASSERT_EQ(fx::str(shown), fx::str(want))
          << "arrow pixel (" << x << ", " << y << ")";
    }
  EXPECT_GT(holes, 0);
  EXPECT_GT(dots, 0);
  EXPECT_GT((fx::kArrowW - 2) * (fx::kArrowH - 2) - holes - dots, 0) << "no arrow left";
  Kommando.images[1].surface = backdrop;
}

// --- The bobbing arrow --------------------------------------------------

TEST_F(Opening, ArrowBobsOnTheDemoClock) {
  load();
  struct {
    uint32_t clock;
    int y;
  } cases[] = {{0, 200}, {3000, 105}, {942, 299}, {2827, 101}, {4294967295u, 225}};
  for (const auto& c : cases) {
    SCOPED_TRACE("demo clock " + std::to_string(c.clock));
    fx::fill(screen, 0, 0, 640, 480, kGround);
    frame_at(c.clock, 0);  // phase time 0: the demo clock, not the phase time, moves it
    EXPECT_EQ(Kommando.images[2].x, 500);
    EXPECT_EQ(Kommando.images[2].y, c.y);
    expect_pixel(501, c.y, fx::kBackdrop, "arrow's keyed top edge");
    expect_pixel(501, c.y + 1, fx::kArrow, "arrow's first body row");
    expect_pixel(538, c.y + fx::kArrowH - 2, fx::kArrow, "arrow's last body row");
    expect_pixel(538, c.y + fx::kArrowH - 1, fx::kBackdrop, "arrow's keyed bottom edge");
  }
  SDL_Surface* backdrop = Kommando.images[1].surface;
  Kommando.images[1].surface = nullptr;  // only the arrow's place matters here
  for (uint32_t t = 0; t < 3800; ++t) {  // a whole period, 1200 pi ms
    frame_at(t, 0);
    ASSERT_EQ(Kommando.images[2].x, 500) << "clock " << t;
    ASSERT_GE(Kommando.images[2].y, 100) << "clock " << t;
    ASSERT_LE(Kommando.images[2].y, 300) << "clock " << t;
  }
  Kommando.images[1].surface = backdrop;
}

// --- Images that fail to load -------------------------------------------

struct MissingCase {
  const char* file;
  int slot;
};
void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << c.file;
}

class MissingImage : public Opening, public testing::WithParamInterface<MissingCase> {};

// The missing layer is left out; the other layers and the timeline run on.
TEST_P(MissingImage, SceneRunsWithoutThatLayer) {
  const MissingCase& c = GetParam();
  const std::string path = std::string("data/") + c.file;
  ASSERT_EQ(std::remove((tree / path).c_str()), 0);
  testing::internal::CaptureStderr();
  load();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find(path), std::string::npos) << err;
  ASSERT_EQ(Kommando.images[c.slot].surface, nullptr);
  const bool backdrop = c.slot != 1, arrow = c.slot != 2, sprite = c.slot != 3,
             rune = c.slot != 4;

  sim::st().now = 0;
  inside(tree.path, [] { Kommando.loadplay_audio(); });
  Mix_Chunk* track2 = Kommando.track2;
  testing::internal::CaptureStdout();
  auto frame = [](uint32_t clock) {
    sim::st().now = clock;
    fx::fill(screen, 0, 0, 640, 480, kGround);
    skene1();
  };
  frame(1000);
  expect_pixel(300, 300, backdrop ? fx::kBackdrop : kGround, "opening frame");
  const int ay = Kommando.images[2].y;
  expect_pixel(501, ay + 1,
               arrow      ? fx::kArrow
               : backdrop ? fx::kBackdrop
                          : kGround,
               "opening frame, arrow");
  frame(2100);   // noise
  frame(15001);  // the switch
  EXPECT_EQ(Kommando.phase, 667);
  frame(15001 + 4200);
  expect_pixel(330, 5, sprite ? fx::kSprite : kGround, "sweep frame, row 0");
  const uint32_t reveal = 15001 + 8220;  // 23221 ms: the only reveal frame here
  frame(reveal);
  expect_pixel(300, 300, rune ? fx::rune_at(300, 300) : kGround, "reveal frame");
  frame(40001);
  // Whatever is missing, the reveal frame writes its whole second, and no other
  // frame writes anything.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "23\n");
  EXPECT_EQ(skene, 2);
  ASSERT_EQ(sim::st().plays.size(), 2u);
  EXPECT_EQ(sim::st().plays[1].chunk, track2);
  EXPECT_EQ(sim::st().freed.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Opening, MissingImage,
                         testing::Values(MissingCase{"mmh.png", 1},
                                         MissingCase{"arrow.png", 2},
                                         MissingCase{"swastika.png", 3},
                                         MissingCase{"riimu.png", 4}),
                         [](const testing::TestParamInfo<MissingCase>& i) {
                           std::string n = i.param.file;
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
