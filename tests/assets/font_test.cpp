// The font strip: 26 cells of 27 rows, each glyph inside the 15 x 15 block at the
// top of its cell on (0, 0, 0), ringed by a dark outline, and all glyphs distinct.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "asset_image.h"

namespace {

constexpr int kCell = 27, kGlyph = 15, kLetters = 26;

bool is_black(const fx::RGBA& c) {
  return c.r == 0 && c.g == 0 && c.b == 0;
}
int luma(const fx::RGBA& c) {
  return (c.r * 3 + c.g * 6 + c.b) / 10;
}

class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = load_image(run_file("font.png"));
    ASSERT_TRUE(font_) << IMG_GetError();
  }
  fx::RGBA at(int x, int y) const { return fx::get_rgba(font_.get(), x, y); }
  char letter(int k) const { return static_cast<char>('a' + k); }
  Surface font_;
};

TEST_F(FontTest, StripHoldsTwentySixOpaqueCells) {
  EXPECT_GE(font_->w, kGlyph);
  EXPECT_LE(font_->w, 60);
  EXPECT_EQ(font_->h, kCell * kLetters);
  for (int y = 0; y < font_->h; ++y)
    for (int x = 0; x < font_->w; ++x)
      ASSERT_EQ(at(x, y).a, 255) << "font pixel (" << x << ", " << y << ") is not opaque";
}

TEST_F(FontTest, EachGlyphStaysInsideItsTopBlock) {
  for (int k = 0; k < kLetters; ++k) {
    int ink = 0;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < font_->w; ++x) {
        fx::RGBA p = at(x, kCell * k + y);
        bool inside = y < kGlyph && x < kGlyph;
        if (!inside)
          ASSERT_TRUE(is_black(p)) << "glyph '" << letter(k) << "' spills to cell pixel ("
                                   << x << ", " << y << "): " << fx::str(p);
        else if (!is_black(p))
          ++ink;
      }
    EXPECT_GT(ink, 20) << "glyph '" << letter(k) << "' is nearly empty";
  }
}

// Bright fill never touches the transparent background directly: a dark, non-black
// outline sits between them, so captions read on bright backdrops too. A fill
// pixel that came out (0, 0, 0) would show up here as fill touching "background".
TEST_F(FontTest, BrightFillIsOutlinedInDarkNotBlack) {
  for (int k = 0; k < kLetters; ++k) {
    int outline = 0;
    for (int y = 0; y < kGlyph; ++y)
      for (int x = 0; x < kGlyph; ++x) {
        fx::RGBA p = at(x, kCell * k + y);
        if (!is_black(p) && luma(p) < 90) ++outline;
        if (luma(p) < 120) continue;
        const int dx[] = {1, -1, 0, 0}, dy[] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d) {
          int nx = x + dx[d], ny = y + dy[d];
          bool off_block = nx < 0 || ny < 0 || nx >= kGlyph || ny >= kGlyph;
          ASSERT_FALSE(off_block) << "glyph '" << letter(k) << "' fill at block edge ("
                                  << x << ", " << y << ") has no room for its outline";
          ASSERT_FALSE(is_black(at(nx, kCell * k + ny)))
              << "glyph '" << letter(k) << "' fill at (" << x << ", " << y
              << ") touches the background without an outline";
        }
      }
    EXPECT_GT(outline, 10) << "glyph '" << letter(k) << "' has almost no outline";
  }
}

TEST_F(FontTest, GlyphsAreDistinct) {
  std::set<std::vector<bool>> shapes;
  for (int k = 0; k < kLetters; ++k) {
    std::vector<bool> shape;
    for (int y = 0; y < kGlyph; ++y)
      for (int x = 0; x < kGlyph; ++x) shape.push_back(!is_black(at(x, kCell * k + y)));
    EXPECT_TRUE(shapes.insert(shape).second)
        << "glyph '" << letter(k) << "' repeats another";
  }
}

}  // namespace
