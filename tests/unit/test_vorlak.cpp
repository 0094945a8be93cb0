// vorlak and skene2: frames of the closing scene under the simulated clock,
// checked on the screen's pixels: layers, the portrait's drift, the end.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "SDL.h"
#include "SDL_image.h"
#include "checks.h"
#include "sim_sdl.h"
#include "support.h"
#include "vorlak.h"

extern SDL_Surface* screen;
extern int skene;
extern vorlak Vorlak;
void skene2();

namespace {

using fx::RGB;

const RGB kBlack = {0, 0, 0}, kGround = {255, 0, 255};

// What a frame must show, back to front: black, the rune background
// (bg_w x bg_h), a gravestone at (0, 200), the portrait's body at
// (portrait_x, 200) inside its white frame.
struct Layers {
  int bg_w = 640, bg_h = 480;  // 0 x 0: no background
  const RGB* stone = &fx::kStone1;
  bool portrait = true;
  int portrait_x = 0;
};

RGB expected(const Layers& l, int x, int y) {
  int px = x - l.portrait_x, py = y - 200;
  if (l.portrait && px >= 1 && px < fx::kPortraitW - 1 && py >= 1 &&
      py < fx::kPortraitH - 1)
    return fx::kPortrait;
  if (l.stone && x < fx::kStoneW && y >= 200 && y < 200 + fx::kStoneH) return *l.stone;
  if (x < l.bg_w && y < l.bg_h) return fx::rune_at(x, y);
  return kBlack;
}

// The whole screen against the layers.
testing::AssertionResult frame_is(const Layers& l) {
  return fx::same_pixels(screen, [&](int x, int y) { return expected(l, x, y); });
}

class ClosingScene : public testing::Test {
 protected:
  void SetUp() override {
    sim::reset();
    fx::open_screen();
    fx::make_tree(tree.path);
  }
  // Vorlak as built in the tree, as it is at its start-up.
  void build() {
    fx::inside(tree.path, [] { Vorlak = vorlak(); });
  }
  // One frame at `clock`, drawn over a ground that is none of the layers.
  void frame(uint32_t clock) {
    sim::st().now = clock;
    fx::fill(screen, 0, 0, 640, 480, kGround);
    Vorlak.piirra();
  }
  fx::TempDir tree;
};

struct DriftCase {
  uint32_t clock;
  int x;
};

void PrintTo(const DriftCase& c, std::ostream* os) {
  *os << "clock " << c.clock;
}

class Drift : public ClosingScene, public testing::WithParamInterface<DriftCase> {};

// The portrait over the stone at 45000 (x 3) shows its white frame as
// transparent and its body in front of the stone.
TEST_P(Drift, PortraitXFromTheClock) {
  const DriftCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(build());
  frame(c.clock);
  EXPECT_EQ(Vorlak.images[1].x, c.x) << "clock " << c.clock;
  Layers l;
  l.stone = c.clock < 46000 ? &fx::kStone1 : &fx::kStone2;
  l.portrait_x = c.x;
  EXPECT_TRUE(frame_is(l)) << "frame at clock " << c.clock;
}

// -114.35 truncates toward zero to -114.
INSTANTIATE_TEST_SUITE_P(ClosingScene, Drift,
                         testing::Values(DriftCase{40001, 484}, DriftCase{45000, 3},
                                         DriftCase{46000, -114}, DriftCase{48000, -307}),
                         [](const testing::TestParamInfo<DriftCase>& i) {
                           return "clock_" + std::to_string(i.param.clock);
                         });

struct ReadsCase {
  uint32_t stone, t1, t2;  // the frame's three clock reads, in order
  int x;
  const RGB* stone_colour;
};

void PrintTo(const ReadsCase& c, std::ostream* os) {
  *os << "reads " << c.stone << ", " << c.t1 << ", " << c.t2;
}

class Reads : public ClosingScene, public testing::WithParamInterface<ReadsCase> {};

// sin(0) is 0, so with t1 = 0 the x is 500 - q exactly.
TEST_P(Reads, EachStepHasItsOwnClockRead) {
  const ReadsCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(build());
  sim::st().readings = {c.stone, c.t1, c.t2};
  frame(7);  // further reads would see 7
  EXPECT_TRUE(sim::st().readings.empty()) << "fewer than three clock reads";
  EXPECT_EQ(Vorlak.images[1].x, c.x)
      << "reads " << c.stone << ", " << c.t1 << ", " << c.t2;
  Layers l;
  l.stone = c.stone_colour;
  l.portrait_x = c.x;
  EXPECT_TRUE(frame_is(l)) << "frame with reads " << c.stone << ", " << c.t1 << ", "
                           << c.t2;
}

INSTANTIATE_TEST_SUITE_P(
    ClosingScene, Reads,
    testing::Values(ReadsCase{45999, 0, 40009, 500, &fx::kStone1},  // q 0
                    ReadsCase{46000, 0, 40010, 499, &fx::kStone2},  // q 1
                    ReadsCase{45999, 0, 45000, 0, &fx::kStone1},    // q 500
                    // 484.34 - 500 = -15.66: sine from t1, q from t2
                    ReadsCase{46000, 40001, 45000, -15, &fx::kStone2}),
    [](const testing::TestParamInfo<ReadsCase>& i) {
      const ReadsCase& c = i.param;
      return std::to_string(c.stone) + "_" + std::to_string(c.t1) + "_" +
             std::to_string(c.t2);
    });

TEST_F(ClosingScene, SceneEndsInTheFirstFrameAfterFiftySecondsAndDrawsIt) {
  ASSERT_NO_FATAL_FAILURE(build());
  for (uint32_t clock : {50000u, 50001u}) {
    skene = 2;
    sim::st().now = clock;
    fx::fill(screen, 0, 0, 640, 480, kGround);
    skene2();
    EXPECT_EQ(skene, clock > 50000 ? 3 : 2) << "clock " << clock;
    EXPECT_GE(Vorlak.images[1].x, -520) << "clock " << clock;
    EXPECT_LE(Vorlak.images[1].x, -480) << "clock " << clock;
    Layers l;
    l.stone = &fx::kStone2;
    l.portrait_x = Vorlak.images[1].x;
    EXPECT_TRUE(frame_is(l)) << "frame at clock " << clock;
  }
}

// The fixture pictures are RGB and RGBA files; each is held as the screen
// holds its pixels, so drawing it is a plain copy.
TEST_F(ClosingScene, PicturesAreKeptInTheScreensLayout) {
  build();
  for (int i = 0; i < 4; ++i) {
    SDL_Surface* s = Vorlak.images[i].surface;
    ASSERT_TRUE(s) << "slot " << i;
    EXPECT_EQ(s->format->BitsPerPixel, 32) << "slot " << i;
    EXPECT_EQ(s->format->Rmask, screen->format->Rmask) << "slot " << i;
    EXPECT_EQ(s->format->Bmask, screen->format->Bmask) << "slot " << i;
    EXPECT_FALSE(s->flags & SDL_SRCALPHA) << "slot " << i;
  }
  EXPECT_TRUE(Vorlak.images[1].surface->flags & SDL_SRCCOLORKEY) << "the portrait's key";
}

TEST_F(ClosingScene, SmallBackgroundLeavesBlackAroundIt) {
  SDL_Surface* bg = fx::make_surface(200, 100, kBlack);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) fx::put(bg, x, y, fx::rune_at(x, y));
  fx::save_png(bg, tree / "data/riimu.png", false);
  SDL_FreeSurface(bg);
  ASSERT_NO_FATAL_FAILURE(build());
  frame(40001);
  Layers l;
  l.bg_w = 200, l.bg_h = 100;
  l.portrait_x = 484;
  EXPECT_TRUE(frame_is(l)) << "frame at clock 40001";
}

struct MissingCase {
  const char* file;
  Layers at_45000, at_46000;
};

Layers without(int bg, const RGB* stone, bool portrait, int x) {
  Layers l;
  l.bg_w = bg ? 640 : 0, l.bg_h = bg ? 480 : 0;
  l.stone = stone;
  l.portrait = portrait;
  l.portrait_x = x;
  return l;
}

void PrintTo(const MissingCase& c, std::ostream* os) {
  *os << "without " << c.file;
}

class Missing : public ClosingScene, public testing::WithParamInterface<MissingCase> {};

// Each missing image is named on one line of stderr; its layer is left out.
TEST_P(Missing, ImageIsReportedAndItsLayerLeftOut) {
  const MissingCase& c = GetParam();
  ASSERT_EQ(std::remove((tree / c.file).c_str()), 0);
  testing::internal::CaptureStderr();
  ASSERT_NO_FATAL_FAILURE(build());
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_FALSE(err.empty()) << c.file << " not reported";
  EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  EXPECT_NE(err.find(c.file), std::string::npos) << err;
  // The loader's own words for this file, read right after it fails: later
  // calls may leave other text in SDL's error (the library over SDL2 does).
  std::string why;
  fx::inside(tree.path, [&] {
    EXPECT_EQ(IMG_Load(c.file), nullptr);
    why = SDL_GetError();
  });
  ASSERT_NE(why, "");
  EXPECT_NE(err.find(": " + why + "\n"), std::string::npos)
      << err << " lacks SDL's error";

  frame(45000);
  EXPECT_TRUE(frame_is(c.at_45000)) << "without " << c.file << ", frame at clock 45000";
  frame(46000);
  EXPECT_TRUE(frame_is(c.at_46000)) << "without " << c.file << ", frame at clock 46000";
}

INSTANTIATE_TEST_SUITE_P(
    ClosingScene, Missing,
    testing::Values(MissingCase{"data/vorlak.png", without(1, &fx::kStone1, false, 3),
                                without(1, &fx::kStone2, false, -114)},
                    MissingCase{"data/riimu.png", without(0, &fx::kStone1, true, 3),
                                without(0, &fx::kStone2, true, -114)},
                    MissingCase{"data/hautakivi.png", without(1, nullptr, true, 3),
                                without(1, &fx::kStone2, true, -114)},
                    MissingCase{"data/velmon_hautakivi.png",
                                without(1, &fx::kStone1, true, 3),
                                without(1, nullptr, true, -114)}),
    [](const testing::TestParamInfo<MissingCase>& i) {
      std::string n = i.param.file + 5;  // past "data/"
      return n.substr(0, n.find('.'));
    });

}  // namespace
