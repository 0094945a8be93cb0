// The demo's pictures as it loads them: sizes, bits per pixel, opacity, colour-key
// backgrounds without stray key pixels inside the figures, and the gravestones.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <queue>
#include <vector>

#include "asset_image.h"

namespace {

enum class Key { kNone, kBlack, kWhite };

struct PictureCase {
  const char* file;
  int min_w, max_w, min_h, max_h;
  int bpp;  // 24 or 32 as SDL_image loads it
  Key key;
  bool opaque;  // alpha 255 everywhere
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PictureCase& c, std::ostream* os) {
  *os << c.file;
}

const PictureCase kPictures[] = {
    {"data/mmh.png", 640, 640, 480, 480, 32, Key::kNone, true},
    {"data/arrow.png", 40, 140, 20, 180, 32, Key::kBlack, false},
    {"data/swastika.png", 76, 86, 10, 60, 24, Key::kWhite, true},
    {"data/riimu.png", 640, 640, 480, 480, 24, Key::kNone, true},
    {"data/vorlak.png", 120, 200, 100, 280, 24, Key::kWhite, true},
    {"data/hautakivi.png", 150, 250, 100, 280, 24, Key::kNone, true},
    {"data/velmon_hautakivi.png", 150, 250, 100, 280, 24, Key::kNone, true},
};
const PictureCase kKeyedPictures[] = {kPictures[1], kPictures[2], kPictures[4]};

fx::RGBA key_color(Key k) {
  Uint8 v = k == Key::kWhite ? 255 : 0;
  return {v, v, v, 0};
}

// Key-coloured pixels reachable from the border through key-coloured pixels: the
// background. Any other key pixel is a hole the demo would punch into the figure.
std::vector<bool> background_of(SDL_Surface* s, fx::RGBA key) {
  std::vector<bool> seen(s->w * s->h, false);
  std::queue<std::pair<int, int>> todo;
  auto visit = [&](int x, int y) {
    if (x < 0 || y < 0 || x >= s->w || y >= s->h || seen[y * s->w + x]) return;
    if (!(fx::get_rgba(s, x, y).rgb() == key.rgb())) return;
    seen[y * s->w + x] = true;
    todo.push({x, y});
  };
  for (int x = 0; x < s->w; ++x) visit(x, 0), visit(x, s->h - 1);
  for (int y = 0; y < s->h; ++y) visit(0, y), visit(s->w - 1, y);
  while (!todo.empty()) {
    auto [x, y] = todo.front();
    todo.pop();
    visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
  }
  return seen;
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};
class KeyedPictureTest : public ::testing::TestWithParam<PictureCase> {};

std::string case_name(const ::testing::TestParamInfo<PictureCase>& info) {
  std::string n = info.param.file + 5;  // past "data/"
  return n.substr(0, n.find('.'));
}

TEST_P(PictureTest, LoadsWithTheSizeAndFormatTheDemoExpects) {
  const PictureCase& c = GetParam();
  Surface s = load_image(run_file(c.file));
  ASSERT_TRUE(s) << c.file << ": " << IMG_GetError();
  EXPECT_GE(s->w, c.min_w) << c.file;
  EXPECT_LE(s->w, c.max_w) << c.file;
  EXPECT_GE(s->h, c.min_h) << c.file;
  EXPECT_LE(s->h, c.max_h) << c.file;
  EXPECT_EQ(s->format->BitsPerPixel, c.bpp) << c.file;
  if (!c.opaque) return;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      ASSERT_EQ(fx::get_rgba(s.get(), x, y).a, 255)
          << c.file << " pixel (" << x << ", " << y << ")";
}

TEST_P(KeyedPictureTest, KeyColourIsBackgroundOnlyAndTheFigureIsSolid) {
  const PictureCase& c = GetParam();
  Surface s = load_image(run_file(c.file));
  ASSERT_TRUE(s) << c.file;
  fx::RGBA key = key_color(c.key);
  std::vector<bool> background = background_of(s.get(), key);
  int figure = 0, back = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      fx::RGBA p = fx::get_rgba(s.get(), x, y);
      if (background[y * s->w + x]) {
        ++back;
        // A keyed-out arrow pixel must also vanish where per-pixel alpha rules.
        if (c.bpp == 32) {
          ASSERT_EQ(p.a, 0) << c.file << " background (" << x << ", " << y << ")";
        }
        continue;
      }
      ASSERT_FALSE(p.rgb() == key.rgb()) << c.file << ": key-coloured hole at (" << x
                                         << ", " << y << ") inside the figure";
      if (c.bpp == 32) {
        ASSERT_EQ(p.a, 255) << c.file << " figure (" << x << ", " << y << ")";
      }
      ++figure;
    }
  int total = s->w * s->h;
  EXPECT_GT(figure, total / 4) << c.file << ": the figure is nearly empty";
  EXPECT_GT(back, 0) << c.file << ": no background around the figure";
}

INSTANTIATE_TEST_SUITE_P(Assets, PictureTest, ::testing::ValuesIn(kPictures), case_name);
INSTANTIATE_TEST_SUITE_P(Assets, KeyedPictureTest, ::testing::ValuesIn(kKeyedPictures),
                         case_name);

// Pictures are drawings, not flat fills: count distinct colours.
TEST(PictureDetail, BackdropsHaveShadingAndDetail) {
  for (const char* file : {"data/mmh.png", "data/riimu.png", "data/vorlak.png"}) {
    Surface s = load_image(run_file(file));
    ASSERT_TRUE(s) << file;
    std::vector<bool> seen(1 << 15, false);
    int distinct = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        fx::RGBA p = fx::get_rgba(s.get(), x, y);
        int q = (p.r >> 3) << 10 | (p.g >> 3) << 5 | (p.b >> 3);
        if (!seen[q]) seen[q] = true, ++distinct;
      }
    EXPECT_GT(distinct, 400) << file << " has only " << distinct << " colour cells";
  }
}

// The gravestones are blitted unkeyed at (0, 200) over the rune image, so the
// ground and sky around the stone must continue that image seamlessly.
TEST(Gravestones, SurroundingsMatchTheRuneImageAndTheSecondIsChanged) {
  Surface rune = load_image(run_file("data/riimu.png"));
  Surface first = load_image(run_file("data/hautakivi.png"));
  Surface second = load_image(run_file("data/velmon_hautakivi.png"));
  ASSERT_TRUE(rune && first && second);
  ASSERT_EQ(first->w, second->w);
  ASSERT_EQ(first->h, second->h);
  for (SDL_Surface* stone : {first.get(), second.get()}) {
    // Top band and left/right columns lie outside the stone.
    for (int y = 0; y < stone->h; ++y)
      for (int x = 0; x < stone->w; ++x) {
        bool edge = y < 12 || x < 6 || x >= stone->w - 6;
        if (!edge || y >= stone->h - 60) continue;  // its own grass grows near the bottom
        fx::RGBA a = fx::get_rgba(stone, x, y), b = fx::get_rgba(rune.get(), x, y + 200);
        ASSERT_LE(std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b), 6)
            << "gravestone pixel (" << x << ", " << y << ") is " << fx::str(a)
            << " but the rune image under it is " << fx::str(b);
      }
  }
  int changed = 0;
  for (int y = 0; y < first->h; ++y)
    for (int x = 0; x < first->w; ++x) {
      fx::RGBA a = fx::get_rgba(first.get(), x, y), b = fx::get_rgba(second.get(), x, y);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++changed;
    }
  int total = first->w * first->h;
  EXPECT_GT(changed, total / 50) << "the second gravestone barely differs from the first";
  EXPECT_LT(changed, total / 2) << "the second gravestone is not the first one changed";
}

}  // namespace
