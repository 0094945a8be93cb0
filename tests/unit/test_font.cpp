// font: captions rendered from small fixture fonts, checked pixel by pixel on
// the caption surfaces and on the screen after draw.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "SDL.h"
#include "checks.h"
#include "font.h"
#include "support.h"

extern SDL_Surface* screen;

namespace {

using fx::RGB;

const int kCell = 27;
const RGB kBlack = {0, 0, 0}, kGround = {255, 0, 255};

// Every cell, column and row of the fixture font has a colour of its own, so
// a pixel copied from the wrong place shows; a diagonal of black pixels shows
// the key inside the glyphs.
RGB font_px(int x, int y) {
  int k = y / kCell, r = y % kCell;
  if ((x + r) % 7 == 0) return kBlack;
  return {Uint8(20 + 8 * k), Uint8(30 + 3 * x), Uint8(40 + 8 * r)};
}

// A hole in the top-left block of every cell (columns 5 to 9, rows 2 to 6)
// is fully transparent in fonts written with holes.
bool in_hole(int x, int y) {
  return x >= 5 && x < 10 && y % kCell >= 2 && y % kCell < 7;
}

enum Format { kRGB, kRGBA, kHoled };

void write_font(const std::string& path, int w, int h, Format format = kRGB) {
  SDL_Surface* s = fx::make_surface(w, h, kBlack);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) fx::put(s, x, y, font_px(x, y));
  if (format == kHoled)
    fx::save_png(s, path, true, [](int x, int y) { return in_hole(x, y) ? 0 : 255; });
  else
    fx::save_png(s, path, format == kRGBA);
  SDL_FreeSurface(s);
}

// A font object that found `dir`'s "font.png" (or none) at construction.
font font_in(const fx::TempDir& dir) {
  char here[PATH_MAX];
  if (!getcwd(here, sizeof here) || chdir(dir.path.c_str()) != 0)
    ADD_FAILURE() << "chdir";
  font f;
  if (chdir(here) != 0) ADD_FAILURE() << "chdir back";
  return f;
}

font font_of(const fx::TempDir& dir, int w, int h, Format format = kRGB) {
  write_font(dir / "font.png", w, h, format);
  return font_in(dir);
}

using fx::Want;

// What a caption of `text` from an opaque font must hold: strip i is the
// top-left 15 x 15 block of its letter's cell, a non-letter strip is black.
Want caption_of(const std::string& text) {
  return [text](int x, int y) {
    int k = text[x / 15] - 'a';
    if (k < 0 || k > 25) return kBlack;
    return font_px(x % 15, kCell * k + y);
  };
}

class Font : public testing::Test {
 protected:
  void SetUp() override {
    fx::open_screen();
    fx::fill(screen, 0, 0, 640, 480, kGround);
  }
  fx::TempDir dir;
};

struct CaptionCase {
  const char* name;
  int font_w, font_h;
  Format format;
  const char* text;
  // Pixel (x, y) of strip i, with k[j] the cell of letter j.
  RGB (*want)(const int* k, int i, int x, int y);
  int tol;  // an opaque per-pixel alpha blit may be one level off
};

void PrintTo(const CaptionCase& c, std::ostream* os) {
  *os << c.name << " font " << c.font_w << " x " << c.font_h << ", \"" << c.text << "\"";
}

class Caption : public Font, public testing::WithParamInterface<CaptionCase> {};

TEST_P(Caption, EachStripHoldsItsGlyph) {
  const CaptionCase& c = GetParam();
  font f = font_of(dir, c.font_w, c.font_h, c.format);
  ASSERT_NE(f.surfaces[0], nullptr);
  const std::string text = c.text;
  f.text(text);
  ASSERT_EQ(f.surfaces.size(), 2u);
  SDL_Surface* s = f.surfaces[1];
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(f.current_surface, s);
  EXPECT_EQ(s->w, 15 * int(text.size()));
  EXPECT_EQ(s->h, 15);
  std::vector<int> k;
  for (char ch : text) k.push_back(ch - 'a');
  auto want = [&](int x, int y) { return c.want(k.data(), x / 15, x % 15, y); };
  EXPECT_TRUE(fx::same_pixels(s, want, c.tol)) << "caption \"" << text << "\"";
}

RGB whole_glyph(const int* k, int i, int x, int y) {
  return font_px(x, kCell * k[i] + y);
}
RGB narrow_glyph(const int* k, int i, int x, int y) {
  return x < 10 ? font_px(x, kCell * k[i] + y) : kBlack;
}
// Through a hole shows the 60-column copy of the letter before: its columns
// 20 to 24. The first strip has nothing before it.
RGB holed_glyph(const int* k, int i, int x, int y) {
  if (!in_hole(x, y)) return font_px(x, kCell * k[i] + y);
  return i == 0 ? kBlack : font_px(15 + x, kCell * k[i - 1] + y);
}
// The font ends 8 rows into cell "c": "c" copies those rows, "d" copies
// nothing, so its strip keeps the spill of "c" (columns 15 to 29) above black.
RGB short_glyph(const int*, int i, int x, int y) {
  return y < 8 ? font_px(15 * i + x, kCell * 2 + y) : kBlack;
}

INSTANTIATE_TEST_SUITE_P(
    Font, Caption,
    testing::Values(
        CaptionCase{"WideRGB", 60, 26 * kCell, kRGB, "halminkatro", whole_glyph, 0},
        CaptionCase{"WideRGBA", 60, 26 * kCell, kRGBA, "korpane", whole_glyph, 1},
        CaptionCase{"OneLetter", 60, 26 * kCell, kRGB, "z", whole_glyph, 0},
        CaptionCase{"Narrow", 10, 26 * kCell, kRGB, "pelmuri", narrow_glyph, 0},
        CaptionCase{"Short", 60, 2 * kCell + 8, kRGB, "cd", short_glyph, 0},
        CaptionCase{"Holed", 60, 26 * kCell, kHoled, "rohmo", holed_glyph, 1}),
    fx::ByName());

// Characters without a cell draw an empty strip and leave the letters after
// them where they belong. The font has two extra cells below "z" that "{" and
// "|" would reach.
TEST_F(Font, CharactersOutsideTheAlphabetDrawEmptyStrips) {
  font f = font_of(dir, 60, 28 * kCell);
  const char* texts[] = {"a`b", "ab c", "z{|y",
                         "A9\xff"
                         "q",
                         "`"};
  for (const char* text : texts) {
    f.text(text);
    SDL_Surface* s = f.surfaces.back();
    ASSERT_NE(s, nullptr) << text;
    EXPECT_EQ(s->w, 15 * int(std::string(text).size()));
    EXPECT_TRUE(fx::same_pixels(s, caption_of(text))) << "caption \"" << text << "\"";
  }
}

TEST_F(Font, IndicesFollowTheTextCallsWhateverTheyMake) {
  font f = font_of(dir, 60, 26 * kCell);
  ASSERT_EQ(f.surfaces.size(), 1u);
  EXPECT_EQ(f.current_surface, f.surfaces[0]) << "the font image comes first";
  f.text("ab");
  f.text("");                      // a caption of width 0
  f.text(std::string(1093, 'a'));  // 16395 pixels wide: SDL cannot make it
  f.text("c");
  ASSERT_EQ(f.surfaces.size(), 5u);
  ASSERT_NE(f.surfaces[1], nullptr);
  EXPECT_TRUE(fx::same_pixels(f.surfaces[1], caption_of("ab"))) << "index 1";
  ASSERT_NE(f.surfaces[2], nullptr);
  EXPECT_EQ(f.surfaces[2]->w, 0);
  EXPECT_EQ(f.surfaces[3], nullptr) << "the caption that could not be made";
  ASSERT_NE(f.surfaces[4], nullptr);
  EXPECT_TRUE(fx::same_pixels(f.surfaces[4], caption_of("c"))) << "index 4";

  // Nothing to draw for the empty caption, the missing one and indices that
  // were never handed out.
  for (int index : {2, 3, 5, 99, -1, INT_MIN}) {
    f.draw(10, 10, index);
    EXPECT_TRUE(fx::same_pixels(screen, [](int, int) { return kGround; }))
        << "index " << index;
  }
  f.draw(10, 10, 4);
  EXPECT_TRUE(fx::same_pixels(screen, [](int x, int y) {
    bool in = x >= 10 && x < 25 && y >= 10 && y < 25;
    RGB c = in ? font_px(x - 10, 2 * kCell + y - 10) : kBlack;
    return c == kBlack ? kGround : c;
  })) << "index 4 drawn at (10, 10)";
}

// The visible part of "korpane" (105 x 15) at each position; black is
// transparent.
TEST_F(Font, DrawShowsTheVisiblePartOnly) {
  font f = font_of(dir, 60, 26 * kCell);
  f.text("korpane");
  const int at[][2] = {{-20, -5}, {600, 470}, {630, 0}, {-104, 479}, {640, 0}, {0, -15}};
  for (const auto& p : at) {
    fx::fill(screen, 0, 0, 640, 480, kGround);
    f.draw(p[0], p[1], 1);
    Want want = [&](int x, int y) {
      int cx = x - p[0], cy = y - p[1];
      if (cx < 0 || cx >= 105 || cy < 0 || cy >= 15) return kGround;
      RGB c = caption_of("korpane")(cx, cy);
      return c == kBlack ? kGround : c;
    };
    EXPECT_TRUE(fx::same_pixels(screen, want))
        << "drawn at (" << p[0] << ", " << p[1] << ")";
  }
}

TEST_F(Font, IndexZeroIsTheFontImageUnkeyed) {
  font f = font_of(dir, 60, 2 * kCell + 8);
  f.draw(100, 50, 0);
  EXPECT_TRUE(fx::same_pixels(screen, [](int x, int y) {
    bool in = x >= 100 && x < 160 && y >= 50 && y < 50 + 2 * kCell + 8;
    return in ? font_px(x - 100, y - 50) : kGround;
  })) << "the font's black pixels are drawn too";
}

// Without a readable font the captions are empty but keep their sizes and
// indices, and the one line on stderr says why: SDL's error for a missing
// file, the check's words for one that is no PNG.
TEST_F(Font, MissingOrUnreadableFontGivesEmptyCaptions) {
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "font.png is not an image" : "no font.png");
    if (present) std::ofstream(dir / "font.png") << "not an image";
    testing::internal::CaptureStderr();
    font f = font_in(dir);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(f.surfaces[0], nullptr);
    ASSERT_FALSE(err.empty());
    std::string why = present ? "not a PNG image" : SDL_GetError();
    ASSERT_NE(why, "");
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_NE(err.find("font.png"), std::string::npos) << err;
    EXPECT_NE(err.find(": " + why + "\n"), std::string::npos) << err << " lacks " << why;

    f.text("abc");
    ASSERT_EQ(f.surfaces.size(), 2u);
    ASSERT_NE(f.surfaces[1], nullptr);
    EXPECT_EQ(f.surfaces[1]->w, 45);
    EXPECT_TRUE(fx::same_pixels(f.surfaces[1], [](int, int) { return kBlack; }));
    f.draw(0, 0, 1);
    f.draw(0, 0, 0);
    EXPECT_TRUE(fx::same_pixels(screen, [](int, int) { return kGround; }))
        << "drew something";
  }
}

}  // namespace
