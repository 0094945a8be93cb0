// The bitmap font: glyph grids read from a text file, and the font strip the demo
// loads (26 cells of 27 rows, each glyph in the 15 x 15 block at the cell's top).
#pragma once
#include <array>
#include <string>
#include <vector>

#include "image.h"

constexpr int kGlyphSize = 15;
constexpr int kCellRows = 27;
constexpr int kGlyphCount = 26;

// ink[y][x] for 'a' + index.
using GlyphGrid = std::array<std::array<bool, kGlyphSize>, kGlyphSize>;

struct Font {
  std::array<GlyphGrid, kGlyphCount> glyphs{};
};

// Reads "glyph X" headers each followed by 15 rows of '#' and '.'; every letter
// a to z must appear once. Throws std::runtime_error naming the line on bad input.
Font parse_font(const std::string& text, const std::string& name);

// The font strip: a warm gradient fill with a highlight on top edges, ringed by a
// dark outline, on a (0, 0, 0) background.
Image render_font(const Font& font);
