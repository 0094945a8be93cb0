// Scenery steps of the picture programs: skies, glows, stars, mountain ridges,
// cloud banks, water reflections, pines, grass, hair strands, speckles, vignette.
#include <algorithm>
#include <cmath>

#include "canvas.h"
#include "maths.h"
#include "noise.h"

namespace {

// Paints scenery straight onto the canvas. Sky, glow, stars, ridges, clouds, water and vignette
// compute and write pixels themselves, and of these just the glow obeys the clip; trees, grass,
// strands and speckles build shapes and pass them with the clip to paint. The scattering steps
// start their own generator from the seed parameter, so an added or reordered draw changes
// everything drawn after it in that step. The water and vignette steps rework pixels already
// there, so they belong after what they should affect.
float smoothstep(float a, float b, float x) {
  float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

uint32_t seed_of(const Params& p) {
  return static_cast<uint32_t>(p.num("seed", 1));
}

}  // namespace

void step_vgrad(Canvas& c, const Params& p) {
  int y0 = static_cast<int>(p.num("y0", 0)),
      y1 = static_cast<int>(p.num("y1", c.img.height()));
  Color top = p.color("top", c.palette), bottom = p.color("bottom", c.palette);
  float alpha = p.num("alpha", 1.0f);
  for (int y = std::max(0, y0); y < std::min(y1, c.img.height()); ++y) {
    // Measured from the unclamped y0, so a band starting above the image enters part way through
    // its gradient. The extra -1 lets the last row reach the bottom colour: rows 0 to 4 of a
    // five-row band get 0, 0.25, 0.5, 0.75 and 1, and max keeps a one-row band from dividing by
    // zero.
    Color row = mix(top, bottom, static_cast<float>(y - y0) / std::max(1, y1 - y0 - 1));
    for (int x = 0; x < c.img.width(); ++x) c.img.blend(x, y, row, alpha);
  }
}

// Additive light falling off from a centre; `squash` flattens it vertically.
void step_glow(Canvas& c, const Params& p) {
  float cx = p.num("x"), cy = p.num("y"), r = p.num("r"), squash = p.num("squash", 1.0f);
  float amount = p.num("amount", 1.0f), power = p.num("power", 2.0f);
  Color col = p.color("color", c.palette);
  for (int y = std::max(0, int(cy - r * squash));
       y < std::min(c.img.height(), int(cy + r * squash) + 1); ++y)
    for (int x = std::max(0, int(cx - r)); x < std::min(c.img.width(), int(cx + r) + 1);
         ++x) {
      float d = std::hypot((x + 0.5f - cx) / r, (y + 0.5f - cy) / (r * squash));
      // Also keeps the base of the power below from turning negative, which would give no number
      // for a fractional power.
      if (d >= 1.0f) continue;
      float clip =
          c.clip ? std::clamp(0.5f - c.clip->distance(x + 0.5f, y + 0.5f), 0.0f, 1.0f)
                 : 1.0f;
      // With power 2 the light half way out is a quarter of amount.
      c.img.add(x, y, col, amount * clip * std::pow(1.0f - d, power));
    }
}

void step_stars(Canvas& c, const Params& p) {
  Rng rng(seed_of(p));
  int n = static_cast<int>(p.num("n"));
  float y0 = p.num("y0", 0), y1 = p.num("y1");
  Color col = p.color("color", c.palette, {1, 1, 1});
  for (int i = 0; i < n; ++i) {
    int x = static_cast<int>(rng.range(0, c.img.width())),
        y = static_cast<int>(rng.range(y0, y1));
    float b = rng.uniform();
    // Dims stars toward the horizon: full strength at y0, 0.6 half way, 0.2 at y1.
    float fade = 1.0f - 0.8f * (y - y0) / std::max(1.0f, y1 - y0);
    // Squaring favours faint stars: b = 0.5 gives 0.44 before the fade, b = 1 gives 1.
    float a = (0.25f + 0.75f * b * b) * fade;
    c.img.blend(x, y, col, a);
    if (b > 0.85f) {  // the brightest get a small cross of light
      for (int d : {-1, 1}) {
        c.img.blend(x + d, y, col, a * 0.35f);
        c.img.blend(x, y + d, col, a * 0.35f);
      }
    }
  }
}

// A mountain line: the land below y - amp * noise(x) is filled with a vertical
// gradient; `sharp` turns the noise into peaks, `rim` lights the crest.
void step_ridge(Canvas& c, const Params& p) {
  float base = p.num("y"), amp = p.num("amp"), sc = p.num("scale", 120.0f);
  int octaves = static_cast<int>(p.num("octaves", 5));
  bool sharp = p.num("sharp", 0) != 0;
  float bottom = p.num("y1", c.img.height()), grain = p.num("grain", 0.0f);
  float rimw = p.num("rimw", 0.0f), shift = p.num("shift", 0.0f);
  Color top = p.color("color", c.palette), low = p.color("to", c.palette, top);
  Color rim = p.color("rim", c.palette, top);
  uint32_t seed = seed_of(p);
  for (int x = 0; x < c.img.width(); ++x) {
    // The second coordinate is fixed, so the noise depends on x alone and gives one height per
    // column. shift slides the same outline sideways.
    float n = fbm((x + shift) / sc, 0.37f, seed, octaves);
    // Folds the noise about its middle: 0.5 becomes a peak of 1, 0.3 becomes 0.6, and both 0 and 1
    // become 0. The fold is what makes the crest pointed.
    if (sharp) n = 1.0f - std::abs(n * 2.0f - 1.0f);
    float h = base - amp * n;
    for (int y = std::max(0, int(h) - 1); y < std::min(c.img.height(), int(bottom));
         ++y) {
      // Share of the pixel lying below the crest, for a smooth edge: with h = 100.3 row 100 gets
      // 0.7 and row 101 is full.
      float cover = std::clamp(y + 0.5f - h + 0.5f, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      // Measured from base - amp and not from this column's crest, so a row has the same shade
      // across the whole ridge.
      float t = (y - (base - amp)) / std::max(1.0f, bottom - (base - amp));
      Color col = mix(top, low, std::clamp(t, 0.0f, 1.0f));
      // Pure rim colour at the crest, fading into the land over rimw rows.
      if (rimw > 0.0f) col = mix(rim, col, std::clamp((y - h) / rimw, 0.0f, 1.0f));
      if (grain > 0.0f)
        col = scale(col, 1.0f + grain * (fbm(x / 6.0f, y / 6.0f, seed + 7, 3) * 2 - 1));
      c.img.blend(x, y, col, cover);
    }
  }
}

// Horizontal banks of fractal noise, thresholded at `cover`.
void step_clouds(Canvas& c, const Params& p) {
  int y0 = static_cast<int>(p.num("y0")), y1 = static_cast<int>(p.num("y1"));
  float sc = p.num("scale", 90.0f), cover = p.num("cover", 0.55f),
        alpha = p.num("alpha", 1.0f);
  Color top = p.color("color", c.palette), low = p.color("to", c.palette, top);
  uint32_t seed = seed_of(p);
  for (int y = std::max(0, y0); y < std::min(y1, c.img.height()); ++y) {
    float t = static_cast<float>(y - y0) / std::max(1, y1 - y0);
    // Fades the bank in over its first quarter and out over its last. The second call has its
    // limits reversed, so it falls as t grows: t = 0.9 gives 0.35.
    float edge = smoothstep(0.0f, 0.25f, t) * smoothstep(1.0f, 0.75f, t);
    for (int x = 0; x < c.img.width(); ++x) {
      // The smaller vertical divisor squeezes the noise to 0.22 of its height, which makes long
      // flat banks.
      float n = fbm(x / sc, y / (sc * 0.22f), seed, 5);
      // Noise up to cover leaves clear sky and the cloud is full 0.18 above it, so a higher cover
      // means less cloud. At the default, 0.55 is empty and 0.73 is full.
      float a = smoothstep(cover, cover + 0.18f, n) * edge * alpha;
      if (a > 0.0f) c.img.blend(x, y, mix(top, low, t), a);
    }
  }
}

// Water: rows below `y` mirror the rows above it, rippled and tinted.
void step_reflect(Canvas& c, const Params& p) {
  int axis = static_cast<int>(p.num("y")),
      y1 = static_cast<int>(p.num("y1", c.img.height()));
  float ripple = p.num("ripple", 3.0f), alpha = p.num("alpha", 0.5f);
  Color tint = p.color("tint", c.palette);
  Image src = c.img;
  for (int y = axis; y < std::min(y1, c.img.height()); ++y) {
    float depth = static_cast<float>(y - axis) / std::max(1, y1 - axis);
    // The first water row mirrors the row just above the axis: with axis 100, row 100 reads 99 and
    // row 103 reads 96. Water deeper than the picture above it repeats row 0.
    int sy = std::max(0, axis - 1 - (y - axis));
    for (int x = 0; x < c.img.width(); ++x) {
      float wave = std::sin(y * 0.7f + fbm(x / 40.0f, y / 3.0f, 5, 3) * 9.0f);
      // The sideways shift grows with depth, from 0.3 of ripple at the axis to nearly 1.3 at the
      // bottom. The clamp repeats the edge column where a shift would leave the image.
      int sx = std::clamp(static_cast<int>(x + wave * ripple * (0.3f + depth)), 0,
                          c.img.width() - 1);
      // Deeper water takes more tint: an alpha of 0.5 rises from 0.5 toward 0.9.
      Color col = mix(src.color(sx, sy), tint, std::min(1.0f, alpha + depth * 0.4f));
      c.img.blend(x, y, col, 1.0f);
    }
  }
}

void step_trees(Canvas& c, const Params& p) {
  Rng rng(seed_of(p));
  int n = static_cast<int>(p.num("n"));
  float x0 = p.num("x0", 0), x1 = p.num("x1", c.img.width()), base = p.num("y"),
        h = p.num("h");
  Color col = p.color("color", c.palette), alt = p.color("to", c.palette, col);
  for (int i = 0; i < n; ++i) {
    float x = rng.range(x0, x1), th = h * rng.range(0.6f, 1.25f),
          w = th * rng.range(0.28f, 0.36f);
    float y = base + rng.range(-2.0f, 4.0f);
    Style st;
    st.color = mix(col, alt, rng.uniform());
    // The trunk fills the lowest fifth of the height, so its top is hidden by the first tier,
    // which starts at 0.15.
    paint(c.img, box_shape(x - th * 0.03f, y - th * 0.2f, th * 0.06f + 1, th * 0.2f, 0),
          st, c.clip);
    for (int tier = 0; tier < 4; ++tier) {  // four tiers narrowing to the tip
      // For th = 100 the tiers start 15, 35, 55 and 75 above the ground and are 40 tall each, so
      // they overlap and the tip ends at 115.
      float ty = y - th * (0.15f + 0.2f * tier), tw = w * (1.0f - 0.2f * tier);
      paint(
          c.img,
          polygon_shape({{x - tw * 0.5f, ty}, {x + tw * 0.5f, ty}, {x, ty - th * 0.4f}}),
          st, c.clip);
    }
  }
}

void step_grass(Canvas& c, const Params& p) {
  Rng rng(seed_of(p));
  int n = static_cast<int>(p.num("n"));
  // y1 defaults to y0, which roots all blades on one line.
  float x0 = p.num("x0", 0), x1 = p.num("x1", c.img.width()), y0 = p.num("y0"),
        y1 = p.num("y1", y0);
  float h = p.num("h"), lean = p.num("lean", 0.3f);
  Color col = p.color("color", c.palette), alt = p.color("to", c.palette, col);
  for (int i = 0; i < n; ++i) {
    float x = rng.range(x0, x1), y = rng.range(y0, y1), bh = h * rng.range(0.5f, 1.2f);
    float bend = bh * lean * rng.range(-1.0f, 1.0f);
    Style st;
    st.color = mix(col, alt, rng.uniform());
    // The middle point takes 0.3 of the bend at 0.55 of the height, so the blade curves more
    // toward its tip. Points run from root to tip because the stroke narrows in that order.
    std::vector<Point> blade = smooth_path(
        {{x, y}, {x + bend * 0.3f, y - bh * 0.55f}, {x + bend, y - bh}}, false, 4);
    paint(c.img, stroke_shape(blade, 1.8f, 0.4f), st, c.clip);
  }
}

// Tapered curved strands for beards, hair and fur, within the current clip.
void step_strands(Canvas& c, const Params& p) {
  Rng rng(seed_of(p));
  int n = static_cast<int>(p.num("n"));
  float x = p.num("x"), y = p.num("y"), w = p.num("w"), h = p.num("h");
  // Angle 90 points down, since y grows downward.
  float len = p.num("len"), angle = p.num("angle", 90.0f) * kPi / 180.0f;
  float spread = p.num("spread", 20.0f) * kPi / 180.0f, curl = p.num("curl", 0.3f);
  float width = p.num("width", 2.0f), alpha = p.num("alpha", 1.0f);
  Color col = p.color("color", c.palette), alt = p.color("to", c.palette, col);
  for (int i = 0; i < n; ++i) {
    // Braces fix the order of the two draws, left then right; as plain function arguments their
    // order would be up to the compiler.
    Point a{rng.range(x, x + w), rng.range(y, y + h)};
    float ang = angle + rng.range(-spread, spread), l = len * rng.range(0.6f, 1.2f);
    float bend = curl * rng.range(-1.0f, 1.0f);
    // The middle is pushed sideways less than the end, which bows the strand. Pointing down with l
    // = 10 and bend = 0.2, the middle moves 0.6 left and the end about 2.
    Point m{a.x + std::cos(ang) * l * 0.5f - std::sin(ang) * l * bend * 0.3f,
            a.y + std::sin(ang) * l * 0.5f + std::cos(ang) * l * bend * 0.3f};
    Point b{a.x + std::cos(ang + bend) * l, a.y + std::sin(ang + bend) * l};
    Style st;
    st.color = mix(col, alt, rng.uniform());
    st.alpha = alpha;
    paint(c.img, stroke_shape(smooth_path({a, m, b}, false, 4), width, width * 0.3f), st,
          c.clip);
  }
}

void step_speckle(Canvas& c, const Params& p) {
  Rng rng(seed_of(p));
  int n = static_cast<int>(p.num("n"));
  float x = p.num("x"), y = p.num("y"), w = p.num("w"), h = p.num("h"), r = p.num("r");
  float alpha = p.num("alpha", 1.0f), stretch = p.num("stretch", 1.2f);
  Color col = p.color("color", c.palette), alt = p.color("to", c.palette, col);
  for (int i = 0; i < n; ++i) {
    Style st;
    st.color = mix(col, alt, rng.uniform());
    st.alpha = alpha * rng.range(0.4f, 1.0f);
    float cx = rng.range(x, x + w), cy = rng.range(y, y + h),
          rr = r * rng.range(0.4f, 1.0f);
    // Width varies apart from height: at the default stretch it is 0.84 to 1.56 times rr, so most
    // speckles lie flat.
    float rx = rr * stretch * rng.range(0.7f, 1.3f);
    paint(c.img, ellipse_shape(cx, cy, rx, rr), st, c.clip);
  }
}

void step_vignette(Canvas& c, const Params& p) {
  float amount = p.num("amount", 0.4f);
  float cx = c.img.width() * 0.5f, cy = c.img.height() * 0.5f;
  for (int y = 0; y < c.img.height(); ++y)
    for (int x = 0; x < c.img.width(); ++x) {
      // Scaled so that the corners come to about 1 and the middle of an edge to about 0.71. With
      // amount 0.4 those keep 0.6 and 0.8 of their brightness.
      float d = std::hypot((x - cx) / cx, (y - cy) / cy) / 1.4142f;
      float k = 1.0f - amount * d * d;
      float* px = c.img.at(x, y);
      px[0] *= k, px[1] *= k, px[2] *= k;
    }
}
