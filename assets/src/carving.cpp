// Carving steps: rune rows and rune bands (our own rune-like letters), font
// letters cut into stone, and cracks. A carving is a light lip under a dark groove.
#include <cmath>
#include <string>

#include "canvas.h"
#include "maths.h"
#include "noise.h"

namespace {

// Rune-like letters on a 2 x 4 grid, as segments x0 y0 x1 y1, keyed by letter.
struct RuneForm {
  // The lookup key that add_rune compares with each character of the text; lower case only.
  char letter;
  // Four floats per segment, x from 0 to 2 and y from 0 (top) to 4 (foot), so the length must stay
  // a multiple of four.
  std::vector<float> segs;
};

const std::vector<RuneForm>& rune_forms() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<RuneForm> forms = {
      {'a', {0.5, 0, 0.5, 4, 0.5, 0.6, 1.8, 1.4, 0.5, 1.6, 1.8, 2.4}},
      {'b',
       {0.3, 0, 0.3, 4, 0.3, 0, 1.6, 1, 1.6, 1, 0.3, 2, 0.3, 2, 1.6, 3, 1.6, 3, 0.3, 4}},
      {'c', {0.3, 0, 0.3, 4, 0.3, 1, 1.5, 2, 1.5, 2, 0.3, 3}},
      {'d', {0, 0, 0, 4, 2, 0, 2, 4, 0, 0, 2, 4, 2, 0, 0, 4}},
      {'e', {0, 0, 0, 4, 2, 0, 2, 4, 0, 0, 1, 1.2, 1, 1.2, 2, 0}},
      {'f', {0.4, 0, 0.4, 4, 0.4, 1.2, 1.8, 0.2, 0.4, 2.2, 1.8, 1.2}},
      {'g', {0, 0, 2, 4, 2, 0, 0, 4}},
      {'h', {0, 0, 0, 4, 2, 0, 2, 4, 0, 1.4, 2, 2.6}},
      {'i', {1, 0, 1, 4}},
      {'j', {1, 0.4, 0.2, 1.3, 0.2, 1.3, 1, 2.2, 1, 1.8, 1.8, 2.7, 1.8, 2.7, 1, 3.6}},
      {'k', {1.6, 0.5, 0.4, 2, 0.4, 2, 1.6, 3.5}},
      {'l', {0.5, 0, 0.5, 4, 0.5, 0, 1.7, 1}},
      {'m', {0, 0, 0, 4, 2, 0, 2, 4, 0, 0, 2, 1.6, 2, 0, 0, 1.6}},
      {'n', {1, 0, 1, 4, 0.3, 1.4, 1.7, 2.6}},
      {'o', {0.4, 0, 0.4, 4, 0.4, 0.2, 1.6, 1, 0.4, 1.2, 1.6, 2}},
      {'p', {0, 0, 0, 4, 0, 0, 1, 0.8, 1, 0.8, 1.8, 0.4, 0, 4, 1, 3.2, 1, 3.2, 1.8, 3.6}},
      {'q', {0.4, 0.5, 1.6, 2, 1.6, 2, 0.4, 3.5}},
      {'r', {0.3, 0, 0.3, 4, 0.3, 0, 1.6, 1, 1.6, 1, 0.3, 2, 0.3, 2, 1.7, 4}},
      {'s', {1, 0, 1, 4, 0.4, 0.4, 1.6, 0.4}},
      {'t', {1, 0, 1, 4, 1, 0.2, 0.2, 1}},
      {'u', {0.2, 4, 0.2, 0, 0.2, 0, 1.8, 1.5, 1.8, 1.5, 1.8, 4}},
      {'v', {0.3, 0, 0.3, 4, 0.3, 0, 1.6, 1, 1.6, 1, 0.3, 2}},
      {'w', {0.3, 0, 0.3, 4, 0.3, 0, 1.6, 1, 1.6, 1, 0.3, 2}},
      {'x', {1, 0.6, 1.9, 2, 1.9, 2, 1, 3.4, 1, 3.4, 0.1, 2, 0.1, 2, 1, 0.6}},
      {'y', {1, 0, 1, 4, 1, 0, 1.7, 0.7, 1, 4, 0.3, 3.3}},
      {'z', {0.2, 0, 1.8, 0, 1.8, 0, 0.2, 4, 0.2, 4, 1.8, 4}},
  };
  return forms;
}

using Strokes = std::vector<std::vector<Point>>;

// The strokes of one rune with its grid origin at o, writing along u, "down" along v.
void add_rune(Strokes& out, char letter, Point o, Point u, Point v, float unit) {
  // Maps grid units to canvas pixels. With u and v perpendicular unit vectors the letter is turned
  // and scaled but not sheared.
  auto at = [&](float gx, float gy) {
    return Point{o.x + (u.x * gx + v.x * gy) * unit, o.y + (u.y * gx + v.y * gy) * unit};
  };
  // A parameter value cannot hold a space, because Params splits its line at white space, so the
  // underscore parts the words.
  if (letter == '_') {  // word divider: two dots
    out.push_back({at(1, 1.4)});
    out.push_back({at(1, 2.6)});
    return;
  }
  // A character without a form adds no strokes, yet step_runes and step_runeband still leave its
  // place empty.
  for (const RuneForm& f : rune_forms()) {
    if (f.letter != letter) continue;
    for (size_t i = 0; i + 3 < f.segs.size(); i += 4)
      out.push_back({at(f.segs[i], f.segs[i + 1]), at(f.segs[i + 2], f.segs[i + 3])});
  }
}

// Filled by position in read_carve and step_crack, so the order groove, lip, width must hold.
struct CarveStyle {
  Color groove, lip;
  float width = 2.0f;
};

// Both colours are required and a missing one throws; only the width has a default, which each
// step derives from its own letter size.
CarveStyle read_carve(const Canvas& c, const Params& p, float default_width) {
  return {p.color("color", c.palette), p.color("lip", c.palette),
          p.num("width", default_width)};
}

void carve(Canvas& c, const Strokes& strokes, const CarveStyle& cs) {
  Style lip, groove;
  lip.color = cs.lip;
  groove.color = cs.groove;
  // The lip shows to the right of and below the groove by 0.4 of the width, but by at least one
  // pixel: width 5 gives 2, width 2 gives 1 rather than 0.8.
  float off = std::max(1.0f, cs.width * 0.4f);
  // All lips go down before the first groove. In a single loop the lip of a later stroke would
  // cover the groove of an earlier one where they cross.
  for (const auto& s : strokes) {
    std::vector<Point> shifted = s;
    for (Point& pt : shifted) pt.x += off, pt.y += off;
    paint(c.img, stroke_shape(shifted, cs.width, cs.width), lip, c.clip);
  }
  for (const auto& s : strokes)
    paint(c.img, stroke_shape(s, cs.width, cs.width), groove, c.clip);
}

}  // namespace

// Here (x, y) is the top left corner of the first rune's grid, and the row turns about it by an
// angle in degrees.
void step_runes(Canvas& c, const Params& p) {
  float size = p.num("size"), angle = p.num("angle", 0.0f) * kPi / 180.0f;
  Point o{p.num("x"), p.num("y")}, u{std::cos(angle), std::sin(angle)}, v{-u.y, u.x};
  CarveStyle cs = read_carve(c, p, size * 0.12f);
  std::string text = p.text("text", "");
  // A rune is 4 units high and 2 wide, so an advance of 2.9 leaves a gap of 0.9: size 40 gives a
  // unit of 10 and a step of 29 pixels.
  float unit = size / 4.0f, advance = 2.9f * unit;
  Strokes strokes;
  for (char ch : text) {
    add_rune(strokes, ch, o, u, v, unit);
    o.x += u.x * advance, o.y += u.y * advance;
  }
  carve(c, strokes, cs);
}

// Runes along an elliptic arc between two carved border lines, tops outward.
void step_runeband(Canvas& c, const Params& p) {
  float cx = p.num("x"), cy = p.num("y"), rx = p.num("rx"), ry = p.num("ry");
  float a0 = p.num("a0") * kPi / 180.0f, a1 = p.num("a1") * kPi / 180.0f;
  // Without a size the runes take 0.7 of the band: a band of 20 gives runes 14 high, with 3 pixels
  // left to either border line.
  float band = p.num("band"), size = p.num("size", band * 0.7f);
  CarveStyle cs = read_carve(c, p, size * 0.12f);
  std::string text = p.text("text", "");
  Strokes strokes;
  // The borders lie half a band inside and outside the radii: rx 100 with band 20 gives 90 and
  // 110. They are carved even when the text is empty.
  for (float edge : {-0.5f, 0.5f}) {
    std::vector<Point> arc;
    for (int i = 0; i <= 64; ++i) {
      float a = a0 + (a1 - a0) * i / 64.0f;
      arc.push_back(
          {cx + std::cos(a) * (rx + edge * band), cy + std::sin(a) * (ry + edge * band)});
    }
    strokes.push_back(arc);
  }
  float unit = size / 4.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    // Each rune sits in the middle of its equal share of the angle: four runes from 0 to 80
    // degrees stand at 10, 30, 50 and 70.
    float a = a0 + (a1 - a0) * (i + 0.5f) / text.size();
    Point mid{cx + std::cos(a) * rx, cy + std::sin(a) * ry};
    // The ellipse's tangent in the direction of growing angle, scaled to length one below. At 270
    // degrees, the top of the canvas, it points right, so text reads left to right there when a1
    // is above a0.
    Point u{-std::sin(a) * rx, std::cos(a) * ry};
    float len = std::hypot(u.x, u.y);
    u.x /= len, u.y /= len;
    Point v{-u.y, u.x};  // toward the centre: the rune's "down"
    // Steps back one unit along u and two along v, which puts the middle of the 2 x 4 grid on the
    // arc.
    Point o{mid.x - u.x * unit - v.x * 2 * unit, mid.y - u.y * unit - v.y * 2 * unit};
    add_rune(strokes, text[i], o, u, v, unit);
  }
  carve(c, strokes, cs);
}

// Letters of the demo's own font, each ink cell a square of `scale` pixels.
void step_letters(Canvas& c, const Params& p) {
  float x = p.num("x"), y = p.num("y"), s = p.num("scale", 2.0f);
  CarveStyle cs = read_carve(c, p, s);
  std::string text = p.text("text", "");
  Strokes strokes;
  for (size_t i = 0; i < text.size(); ++i) {
    // Other characters are skipped but keep their width, since the position comes from the index
    // i.
    if (text[i] < 'a' || text[i] > 'z') continue;
    const GlyphGrid& g = c.font->glyphs[text[i] - 'a'];
    // Letters are 11 cells apart, and two columns are taken off the grid's left side. At scale 2,
    // column 2 of the second letter is centred 11.5 cells, or 23 pixels, from x.
    for (int gy = 0; gy < kGlyphSize; ++gy)
      for (int gx = 0; gx < kGlyphSize; ++gx)
        if (g[gy][gx])
          strokes.push_back({{x + (i * 11.0f + gx - 2 + 0.5f) * s, y + (gy + 0.5f) * s}});
  }
  // Cell centres are one scale apart, so dots 1.25 wide overlap and join into solid strokes.
  cs.width = s * 1.25f;
  carve(c, strokes, cs);
}

// A jagged crack that wanders from (x, y) and forks once near its middle.
void step_crack(Canvas& c, const Params& p) {
  // Main crack and fork draw from this one generator in turn, so an added or removed draw changes
  // the shape of all that follows it.
  Rng rng(static_cast<uint32_t>(p.num("seed", 1)));
  float angle = p.num("angle") * kPi / 180.0f, len = p.num("len");
  CarveStyle cs = read_carve(c, p, 2.0f);
  Strokes strokes;
  std::vector<Point> main{{p.num("x"), p.num("y")}};
  std::vector<Point> fork;
  // Each turn adds to the last heading, which makes the crack wander. Steps are 6 pixels: len 110
  // takes 19 of them and ends with 20 points.
  for (float walked = 0; walked < len; walked += 6.0f) {
    angle += rng.range(-0.5f, 0.5f);
    Point last = main.back();
    main.push_back({last.x + std::cos(angle) * 6.0f, last.y + std::sin(angle) * 6.0f});
    // With len 110 the first step past 49.5 starts at 54, so the fork begins at the point 60
    // pixels along.
    if (fork.empty() && walked > len * 0.45f) fork.push_back(main.back());
  }
  // By now angle holds the main crack's final heading, and the fork sets out 0.8 radians from
  // that.
  float fa = angle + 0.8f;
  for (int i = 0; i < static_cast<int>(len * 0.06f) && !fork.empty(); ++i) {
    fa += rng.range(-0.5f, 0.5f);
    fork.push_back(
        {fork.back().x + std::cos(fa) * 5.0f, fork.back().y + std::sin(fa) * 5.0f});
  }
  // Each segment is carved on its own because carve takes a single width. With 20 points the
  // factor falls from 0.965 to 0.335.
  for (size_t i = 1; i < main.size(); ++i) {  // thinner towards its end
    float w = cs.width * (1.0f - 0.7f * i / main.size());
    carve(c, {{main[i - 1], main[i]}}, {cs.groove, cs.lip, w});
  }
  // Starting at 1 means that a fork of one point, as a short crack has, draws nothing.
  for (size_t i = 1; i < fork.size(); ++i)
    carve(c, {{fork[i - 1], fork[i]}}, {cs.groove, cs.lip, cs.width * 0.5f});
}
