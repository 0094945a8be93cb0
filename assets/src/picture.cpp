// The picture-program interpreter: canvas set-up, palette, clipping, copying from
// earlier pictures, the shape steps, and dispatch to the scenery and carving steps.
#include "picture.h"

#include <cctype>
#include <cmath>
#include <sstream>

#include "canvas.h"
#include "maths.h"

namespace {

// Runs a picture program line by line on one canvas: a line is cut at its comment, parsed into
// parameters, then either painted at once as a shape or looked up in a table of step functions.
// Steps work together through the canvas, which carries the image, palette, clip, output format
// and earlier pictures, so the order of lines matters: canvas comes first, and palette and clip
// lines act on the lines after them. A shape travels as a distance function with a bounding box,
// which is turned, styled and handed to paint.
constexpr float kDegrees = kPi / 180.0f;

// Turns a shape about its own centre.
Shape rotated(Shape s, float degrees) {
  if (degrees == 0.0f) return s;
  float cx = (s.x0 + s.x1) * 0.5f, cy = (s.y0 + s.y1) * 0.5f;
  float r = std::hypot(s.x1 - s.x0, s.y1 - s.y0) * 0.5f;
  float cs = std::cos(degrees * kDegrees), sn = std::sin(degrees * kDegrees);
  auto base = s.distance;
  // Turns the sample point back and asks the unturned shape, which turns the shape forward. With y
  // growing downward a positive angle is clockwise: at 90 degrees the point right of the centre
  // shows up below it.
  s.distance = [=](float x, float y) {
    float dx = x - cx, dy = y - cy;
    return base(cx + dx * cs + dy * sn, cy - dx * sn + dy * cs);
  };
  // Half the diagonal covers the box at any angle, so corners are not cut off: a 6 by 8 box gets r
  // = 5 and a 10 by 10 box.
  s.x0 = cx - r, s.y0 = cy - r, s.x1 = cx + r, s.y1 = cy + r;
  return s;
}

Shape unrotated_shape(const std::string& kind, const Params& p) {
  if (kind == "circle") return circle_shape(p.num("x"), p.num("y"), p.num("r"));
  if (kind == "ellipse")
    return ellipse_shape(p.num("x"), p.num("y"), p.num("rx"), p.num("ry"));
  if (kind == "box")
    return box_shape(p.num("x"), p.num("y"), p.num("w"), p.num("h"), p.num("radius", 0));
  if (kind == "arch") return arch_shape(p.num("x"), p.num("y"), p.num("w"), p.num("h"));
  bool smooth = p.num("smooth", 0) != 0;
  if (kind == "poly") {
    std::vector<Point> pts = p.points("pts");
    return polygon_shape(smooth ? smooth_path(pts, true, 6) : pts);
  }
  if (kind == "line") {
    std::vector<Point> pts = p.points("pts");
    float w = p.num("width");
    // taper is the width at the far end and falls back to width, giving an even line.
    return stroke_shape(smooth ? smooth_path(pts, false, 6) : pts, w, p.num("taper", w));
  }
  p.fail("unknown shape \"" + kind + "\"");
}

Gradient read_gradient(const Params& p) {
  // Giving "to" alone is enough for a vertical gradient; grad=none keeps the shape flat even then.
  std::string g = p.text("grad", p.has("to") ? "v" : "none");
  if (g == "none") return Gradient::kNone;
  if (g == "v") return Gradient::kVertical;
  if (g == "h") return Gradient::kHorizontal;
  if (g == "r") return Gradient::kRadial;
  p.fail("grad is none, v, h or r");
}

BlendMode read_mode(const Params& p) {
  std::string m = p.text("mode", "over");
  if (m == "over") return BlendMode::kOver;
  if (m == "add") return BlendMode::kAdd;
  if (m == "mul") return BlendMode::kMultiply;
  p.fail("mode is over, add or mul");
}

void step_canvas(Canvas& c, const Params& p) {
  // A later canvas line replaces the image but leaves palette and clip as they were.
  c.img = Image(static_cast<int>(p.num("w")), static_cast<int>(p.num("h")));
  std::string bg = p.text("bg", "none");
  if (bg != "none") c.img.fill(p.color("bg", c.palette), 1.0f);
  std::string format = p.text("format", "rgba");
  if (format != "rgb" && format != "rgba") p.fail("format is rgb or rgba");
  c.format.alpha = format == "rgba";
  std::string key = p.text("key", "none");
  if (key != "none") {
    Color k = p.color("key", c.palette);
    c.format.keyed = true;
    c.format.key[0] = static_cast<unsigned char>(std::lround(k.r * 255));
    c.format.key[1] = static_cast<unsigned char>(std::lround(k.g * 255));
    c.format.key[2] = static_cast<unsigned char>(std::lround(k.b * 255));
    c.format.key_alpha = static_cast<unsigned char>(p.num("keyalpha", 255));
  }
}

void step_palette(Canvas& c, const Params& p) {
  // Every parameter is a colour name to define, so a repeated name replaces the old colour. Values
  // are read against the palette as filled so far.
  for (const auto& kv : p.all()) c.palette[kv.first] = p.color(kv.first, c.palette);
}

void step_copy(Canvas& c, const Params& p) {
  std::string from = p.text("from", "");
  auto it = c.earlier->find(from);
  if (it == c.earlier->end()) p.fail("no earlier picture \"" + from + "\"");
  const Image& src = it->second.image;
  int ox = static_cast<int>(p.num("x", 0)), oy = static_cast<int>(p.num("y", 0));
  // x and y shift the place read in the source, not the place written: with x=10 the left column
  // takes source column 10. Pixels that fall outside the source leave the canvas as it is.
  for (int y = 0; y < c.img.height(); ++y)
    for (int x = 0; x < c.img.width(); ++x)
      if (src.inside(x + ox, y + oy)) c.img.blend(x, y, src.color(x + ox, y + oy), 1.0f);
}

void step_clip(Canvas& c, const Params& p) {
  // Replaces the previous clip; two clip lines do not intersect.
  c.clip = read_shape(p.text("shape", ""), p);
}
void step_noclip(Canvas& c, const Params&) {
  c.clip.reset();
}

const std::map<std::string, Step>& steps() {
  static const std::map<std::string, Step> table = {
      {"canvas", step_canvas},     {"palette", step_palette}, {"copy", step_copy},
      {"clip", step_clip},         {"noclip", step_noclip},   {"vgrad", step_vgrad},
      {"glow", step_glow},         {"stars", step_stars},     {"ridge", step_ridge},
      {"clouds", step_clouds},     {"reflect", step_reflect}, {"trees", step_trees},
      {"grass", step_grass},       {"strands", step_strands}, {"speckle", step_speckle},
      {"vignette", step_vignette}, {"runes", step_runes},     {"runeband", step_runeband},
      {"letters", step_letters},   {"crack", step_crack},
  };
  return table;
}

// Has to list the same words as unrotated_shape. These are caught before the step table, which is
// why the table lacks them.
bool is_shape(const std::string& cmd) {
  return cmd == "circle" || cmd == "ellipse" || cmd == "box" || cmd == "arch" ||
         cmd == "poly" || cmd == "line";
}

}  // namespace

Shape read_shape(const std::string& kind, const Params& p) {
  return rotated(unrotated_shape(kind, p), p.num("rot", 0.0f));
}

Style read_style(const Params& p, const Palette& palette) {
  Style st;
  st.color = p.color("color", palette);
  // Falls back to the main colour, so a gradient without "to" stays one flat colour.
  st.to = p.color("to", palette, st.color);
  st.gradient = read_gradient(p);
  st.alpha = p.num("alpha", 1.0f);
  st.soft = p.num("soft", 1.0f);
  st.grain = p.num("grain", 0.0f);
  st.grain_scale = p.num("gscale", 8.0f);
  st.seed = static_cast<uint32_t>(p.num("seed", 1));
  st.bevel = p.num("bevel", 0.0f);
  st.light = p.num("light", 0.5f);
  st.mode = read_mode(p);
  return st;
}

Picture run_picture(const std::string& program, const std::string& name,
                    const std::map<std::string, Picture>& earlier, const Font& font) {
  Canvas c;
  // The canvas keeps pointers, so the font and the earlier pictures must outlive this run.
  c.font = &font;
  c.earlier = &earlier;
  std::istringstream in(program);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    size_t hash = line.find('#');
    // In "color=#1a2b3c # moon" the first mark is skipped and the line is cut at the second. A
    // comment whose first letter is a to f needs a space after the mark.
    while (hash != std::string::npos && hash + 1 < line.size() &&
           std::isxdigit(line[hash + 1]))
      hash = line.find('#', hash + 1);  // "#1a2b3c" is a colour, "# ..." a comment
    if (hash != std::string::npos) line.erase(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Params p(line, name + ":" + std::to_string(number));
    // A width of zero stands for "no canvas yet", here and after the loop.
    if (p.command() != "canvas" && c.img.width() == 0) p.fail("the first step is canvas");
    if (is_shape(p.command())) {
      paint(c.img, read_shape(p.command(), p), read_style(p, c.palette), c.clip);
    } else {
      auto it = steps().find(p.command());
      if (it == steps().end()) p.fail("unknown step");
      it->second(c, p);
    }
    // Has to follow the step, since the step is what reads the parameters.
    p.check_all_used();
  }
  if (c.img.width() == 0) throw std::runtime_error(name + ": empty picture program");
  return {std::move(c.img), c.format};
}
