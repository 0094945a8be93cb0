// Scene 1's sweep phase on real surfaces: the sprites, the gap, the rune slice,
// the second track, the seconds lines, the end of the scene and the music.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "SDL.h"
#include "checks.h"
#include "kommando.h"
#include "scene_one.h"
#include "sim_sdl.h"
#include "support.h"

extern SDL_Surface* screen;
extern int skene;
extern kommando Kommando;
void skene1();

namespace {

using fx::expect_screen;
using fx::inside;
using fx::Picture;
using RowX = std::array<int, 30>;  // each sprite row's x

RowX columns(int odd_x, int even_x) {
  RowX xs;
  for (int i = 0; i < 30; ++i) xs[i] = i % 2 == 1 ? odd_x : even_x;
  return xs;
}

// A sweep frame drawn on the ground: the sprites' bodies (their white frame is
// the key) in rows 18 apart, then the rune image in place over columns
// [from, to).
Picture sweep_picture(const RowX& xs, int from, int to) {
  Picture p(640 * 480, kGround);
  for (int i = 0; i < 30; ++i)
    for (int y = 18 * i + 1; y < 18 * i + fx::kSpriteH - 1 && y < 480; ++y)
      for (int x = xs[i] + 1; x < xs[i] + fx::kSpriteW - 1; ++x)
        if (x >= 0 && x < 640) p[y * 640 + x] = fx::kSprite;
  for (int y = 0; y < 480; ++y)
    for (int x = from; x < to; ++x) p[y * 640 + x] = fx::rune_at(x, y);
  return p;
}

std::string str(const SDL_Rect& r) {
  std::ostringstream o;
  o << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
  return o.str();
}

std::vector<const sim::Play*> plays_of(Mix_Chunk* chunk) {
  std::vector<const sim::Play*> found;
  for (const sim::Play& p : sim::st().plays)
    if (p.chunk == chunk) found.push_back(&p);
  return found;
}

// Kommando fresh from the fixture tree, its tracks loaded (fake chunks) at
// clock 0, and the sweep phase begun at `start`.
class Sweep : public SceneOne {
 protected:
  void SetUp() override {
    SceneOne::SetUp();
    load();
    inside(tree.path, [] { Kommando.loadplay_audio(); });
    ASSERT_TRUE(Kommando.track1 && Kommando.track2);
    sim::st().plays.clear();
    Kommando.phase = 667;
    Kommando.start_ticks = start;
  }
  // One sweep frame at phase time e (every clock read the same), its output.
  std::string frame_at(uint32_t e) {
    sim::st().now = start + e;
    fx::fill(screen, 0, 0, 640, 480, kGround);
    testing::internal::CaptureStdout();
    skene1();
    return testing::internal::GetCapturedStdout();
  }
  uint32_t start = 20000;
};

// --- The worked values ---------------------------------------------------

struct Worked {
  uint32_t e;
  int odd_x, even_x;
  bool reveal;
  SDL_Rect src;      // as set, before the blit clips it
  int dst_x, dst_y;  // likewise
  int from, to;      // the screen columns the rune covers
};
void PrintTo(const Worked& w, std::ostream* os) {
  *os << "e = " << w.e;
}

class WorkedValues : public Sweep, public testing::WithParamInterface<Worked> {};

TEST_P(WorkedValues, SpritesGapSliceAndScreen) {
  const Worked& c = GetParam();
  // First without the rune image: the rectangles stay as the frame set them.
  SDL_Surface* rune = Kommando.images[4].surface;
  Kommando.images[4].surface = nullptr;
  std::string out = frame_at(c.e);
  Kommando.images[4].surface = rune;

  EXPECT_EQ(out, c.reveal ? std::to_string((start + c.e) / 1000) + "\n" : "");
  std::vector<const sim::Play*> track2 = plays_of(Kommando.track2);
  ASSERT_EQ(track2.size(), c.reveal ? 1u : 0u) << "second track starts";
  if (c.reveal) {
    EXPECT_EQ(track2[0]->channel, -1);
    EXPECT_EQ(track2[0]->loops, 0);
    EXPECT_EQ(track2[0]->ticks, -1);
    EXPECT_EQ(str(Kommando.src_rect), str(c.src));
    EXPECT_EQ(Kommando.dst_rect.x, c.dst_x);
    EXPECT_EQ(Kommando.dst_rect.y, c.dst_y);
  } else {
    EXPECT_EQ(str(Kommando.src_rect), str(c.src)) << "slice set without a reveal";
  }
  expect_screen(sweep_picture(columns(c.odd_x, c.even_x), 0, 0), "sprites alone");

  // Then with it: the slice in place over the sprites.
  frame_at(c.e);
  expect_screen(sweep_picture(columns(c.odd_x, c.even_x), c.from, c.to),
                "the whole frame");
}

INSTANTIATE_TEST_SUITE_P(
    Sweep, WorkedValues,
    testing::Values(Worked{0, 740, -100, false, {0, 0, 0, 0}, 0, 0, 0, 0},
                    Worked{4200, 320, 320, false, {0, 0, 0, 0}, 0, 0, 0, 0},
                    // The columns exactly 81 apart: not yet.
                    Worked{4605, 280, 360, false, {0, 0, 0, 0}, 0, 0, 0, 0},
                    Worked{4606, 280, 360, true, {360, 0, 0, 480}, 360, 0, 0, 0},
                    Worked{4610, 279, 361, true, {360, 0, 1, 480}, 360, 0, 360, 361},
                    Worked{5000, 240, 400, true, {321, 0, 79, 480}, 321, 0, 321, 400},
                    Worked{5005, 240, 400, true, {320, 0, 80, 480}, 320, 0, 320, 400},
                    // The blit clips x = -1 to the image and the screen.
                    Worked{8220, -82, 722, true, {-1, 0, 723, 480}, -1, 0, 0, 640}),
    [](const testing::TestParamInfo<Worked>& i) {
      return "e" + std::to_string(i.param.e);
    });

// Every e is its own clock reading: 30 sprites, the gap's two, the second
// track's start, the slice's three, the seconds line.
TEST_F(Sweep, EveryUseReadsTheClockAfresh) {
  SDL_Surface* rune = Kommando.images[4].surface;
  Kommando.images[4].surface = nullptr;  // keep the rectangles as set
  RowX xs;
  for (int i = 0; i < 30; ++i) {
    sim::st().readings.push_back(start + 4200 + 10 * i);
    xs[i] = i % 2 == 1 ? 740 - (420 + i) : 420 + i - 100;
  }
  // 4600 + 4622 > 9210: the gap test holds, where 4600 twice would not.
  for (uint32_t e : {4600, 4622, 4700, 5000, 5100, 5200, 6000})
    sim::st().readings.push_back(start + e);
  sim::st().now = start + 9999;  // any read beyond those
  fx::fill(screen, 0, 0, 640, 480, kGround);
  testing::internal::CaptureStdout();
  Kommando.clear();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string((start + 6000) / 1000) + "\n");
  EXPECT_TRUE(sim::st().readings.empty()) << sim::st().readings.size() << " left unread";
  EXPECT_EQ(Kommando.track2_started, start + 4700 - 1);
  EXPECT_EQ(str(Kommando.src_rect), "(321, 0, 89, 480)");
  EXPECT_EQ(Kommando.dst_rect.x, 301);
  expect_screen(sweep_picture(xs, 0, 0), "sprites");
  Kommando.images[4].surface = rune;
}

// --- Across the gap: the second track and the seconds lines ---------------

TEST_F(Sweep, SecondTrackStartsOnceAndEveryRevealFramePrintsItsSecond) {
  for (int play_result : {0, -1}) {  // a refused start is not retried either
    SCOPED_TRACE("play result " + std::to_string(play_result));
    sim::st().plays.clear();
    sim::st().play_result = play_result;
    Kommando.track2_started = 0;
    start = 15074;  // the reveal begins at clock 19680
    Kommando.start_ticks = start;
    std::string out, want;
    for (uint32_t e = 4526; start + e <= 20040; e += 40) {
      out += frame_at(e);
      if (e >= 4606) want += std::to_string((start + e) / 1000) + "\n";
      if (e == 4606)  // the slice is 0 wide: the rune stays hidden
        expect_screen(sweep_picture(columns(280, 360), 0, 0), "first reveal frame");
    }
    EXPECT_EQ(out, want);
    std::vector<const sim::Play*> track2 = plays_of(Kommando.track2);
    ASSERT_EQ(track2.size(), 1u);
    EXPECT_EQ(track2[0]->clock, 19680u);
    EXPECT_EQ(sim::st().plays.size(), 1u) << "the first track was started again";
  }
}

// --- The end of scene 1 --------------------------------------------------

TEST_F(Sweep, AtFortySecondsSceneOneStillDrawsThenReleasesBothTracks) {
  start = 15040;
  Kommando.start_ticks = start;
  Mix_Chunk *track1 = Kommando.track1, *track2 = Kommando.track2;
  EXPECT_EQ(frame_at(40000 - start), "40\n");
  EXPECT_EQ(skene, 1);
  EXPECT_TRUE(sim::st().freed.empty());
  expect_screen(sweep_picture(columns(-1756, 2396), 0, 640), "the frame at 40000");

  EXPECT_EQ(frame_at(40001 - start), "") << "scene 1 drew at 40001";
  EXPECT_EQ(skene, 2);
  EXPECT_EQ(sim::st().freed, (std::vector<Mix_Chunk*>{track1, track2}));
  EXPECT_EQ(Kommando.track1, nullptr);
  EXPECT_EQ(Kommando.track2, nullptr);
  expect_screen(Picture(640 * 480, kGround), "the frame at 40001");
}

// --- The first track's diagnostics ---------------------------------------

struct MusicCase {
  const char* name;
  const char* missing;  // under data/, or null
  int play_result;
  std::vector<std::string> lines;  // standard output, each line's start
  std::vector<std::string> loads;
};
void PrintTo(const MusicCase& c, std::ostream* os) {
  *os << c.name;
}

class Music : public testing::TestWithParam<MusicCase> {};

TEST_P(Music, LoadsBothTracksAndReportsOnlyTheFirst) {
  const MusicCase& c = GetParam();
  sim::reset();
  fx::TempDir tree;
  fx::make_tree(tree.path);
  if (c.missing) {
    ASSERT_EQ(std::remove((tree / "data/" + c.missing).c_str()), 0);
  }
  sim::st().now = 1234;
  sim::st().load_cost = 500;
  sim::st().play_result = c.play_result;
  testing::internal::CaptureStdout();
  inside(tree.path, [] { Kommando.loadplay_audio(); });
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(Kommando.start_ticks, 1234u) << "the phase starts before the loads";
  EXPECT_EQ(sim::st().loads, c.loads);
  ASSERT_EQ(sim::st().plays.size(), 1u);
  EXPECT_EQ(sim::st().plays[0].chunk, Kommando.track1);
  EXPECT_EQ(sim::st().plays[0].channel, -1);
  EXPECT_EQ(sim::st().plays[0].loops, 0);
  EXPECT_EQ(sim::st().plays[0].ticks, -1);
  std::vector<std::string> got = fx::split_lines(out);
  ASSERT_EQ(got.size(), c.lines.size()) << out;
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_EQ(got[i].rfind(c.lines[i], 0), 0u) << "line " << i + 1 << ": " << got[i];
  Mix_FreeChunk(Kommando.track1);
  Mix_FreeChunk(Kommando.track2);
}

INSTANTIATE_TEST_SUITE_P(
    Kommando, Music,
    testing::Values(
        MusicCase{"BothTracks", nullptr, 0, {}, {"ok", "ok"}},
        // SDL's error text names the file that would not open; the mixer
        // refuses the null chunk with its own.
        MusicCase{"FirstTrackMissing",
                  "pilvikuja.ogg",
                  0,
                  {"Mix_LoadWAV: Couldn't open data/pilvikuja.ogg",
                   "Mix_PlayChannel: Tried to play a NULL chunk"},
                  {"null", "ok"}},
        MusicCase{
            "SecondTrackMissingIsSilent", "viking_rastuvo.ogg", 0, {}, {"ok", "null"}},
        MusicCase{"PlayRefused", nullptr, -1, {"Mix_PlayChannel: "}, {"ok", "ok"}}),
    fx::ByName());

}  // namespace
