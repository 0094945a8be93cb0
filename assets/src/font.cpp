// Font grids from text, and the strip painted from them: fill, highlight and a
// dark outline that keeps captions legible on bright and dark backdrops alike.
#include "font.h"

#include <sstream>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string& name, int line, const std::string& what) {
  throw std::runtime_error(name + ":" + std::to_string(line) + ": " + what);
}

// Cells outside the grid count as empty, so callers may ask about neighbours past the edge.
bool ink(const GlyphGrid& g, int x, int y) {
  return x >= 0 && y >= 0 && x < kGlyphSize && y < kGlyphSize && g[y][x];
}

// Looks at all eight neighbours and the cell itself, so render_font tests for ink first.
bool touches_ink(const GlyphGrid& g, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (ink(g, x + dx, y + dy)) return true;
  return false;
}

// Pale gold at the top of the glyph block down to ember orange at its foot.
Color fill_at(int y) {
  const Color top{1.0f, 0.93f, 0.62f}, bottom{0.93f, 0.45f, 0.12f};
  // Row 1 gives the top colour, row 7 the even mix and row 13 the bottom one; rows 0 and 14 go
  // slightly beyond, as mix does not clamp.
  return mix(top, bottom, static_cast<float>(y - 1) / 12.0f);
}

}  // namespace

Font parse_font(const std::string& text, const std::string& name) {
  Font font;
  std::array<bool, kGlyphCount> seen{};
  std::istringstream in(text);
  std::string line;
  int number = 0, current = -1, row = 0;
  while (std::getline(in, line)) {
    ++number;
    // Blank lines and '#' comments are allowed only between glyphs. Inside one, a leading '#' is
    // ink and every line must be a row.
    if (current < 0 || row == kGlyphSize) {
      if (line.empty() || line[0] == '#') continue;
      if (line.size() != 7 || line.compare(0, 6, "glyph ") != 0 || line[6] < 'a' ||
          line[6] > 'z')
        fail(name, number, "expected \"glyph <letter>\"");
      current = line[6] - 'a';
      if (seen[current]) fail(name, number, "glyph defined twice");
      seen[current] = true;
      row = 0;
      continue;
    }
    if (line.size() != kGlyphSize || line.find_first_not_of("#.") != std::string::npos)
      fail(name, number, "a glyph row is 15 characters of '#' and '.'");
    for (int x = 0; x < kGlyphSize; ++x) font.glyphs[current][row][x] = line[x] == '#';
    ++row;
  }
  // The loop checks rows as they come, so a last glyph that runs out of lines shows only here.
  if (current >= 0 && row != kGlyphSize) fail(name, number, "glyph cut short");
  for (int i = 0; i < kGlyphCount; ++i)
    if (!seen[i]) fail(name, number, std::string("missing glyph ") + char('a' + i));
  return font;
}

Image render_font(const Font& font) {
  const Color outline{0.24f, 0.09f, 0.07f}, highlight{1.0f, 0.98f, 0.86f};
  Image img(kGlyphSize, kCellRows * kGlyphCount);
  // Full coverage everywhere, so the background is opaque black rather than transparent.
  img.fill({0, 0, 0}, 1.0f);
  for (int k = 0; k < kGlyphCount; ++k) {
    const GlyphGrid& g = font.glyphs[k];
    for (int y = 0; y < kGlyphSize; ++y)
      for (int x = 0; x < kGlyphSize; ++x) {
        // Cells are stacked downwards: 'b' fills rows 27 to 41, and the 12 rows below it stay
        // background.
        int row = k * kCellRows + y;
        if (ink(g, x, y)) {
          // Ink in row 0 also counts as a top edge, since ink() reports nothing above it.
          bool top_edge = !ink(g, x, y - 1);
          img.blend(x, row, top_edge ? mix(fill_at(y), highlight, 0.6f) : fill_at(y),
                    1.0f);
        } else if (touches_ink(g, x, y)) {
          // The outline is painted only inside the 15 x 15 block, so ink on the block's rim gets
          // none on that side.
          img.blend(x, row, outline, 1.0f);
        }
      }
  }
  return img;
}
