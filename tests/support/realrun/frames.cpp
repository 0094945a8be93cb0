// Expected frames of the three checked moments, composed pixel by pixel from
// the images of the case tree, and their comparison with screenshots.
#include "frames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <utility>

#include "SDL.h"
#include "SDL_image.h"
#include "support.h"

namespace e2e {

namespace {

// Every composed frame and accepted screenshot has this size, and compare walks exactly this area,
// so both pictures given to it must be at least this large.
const int kW = 640, kH = 480;
const uint32_t kBlack = 0x000000, kWhite = 0xffffff;

struct Caption {
  const char* text;
  int x, y;
};
// Painted in this order with black left out, so where captions overlap the later one's lit pixels
// win: "korpane" is 7 * 15 = 105 wide from x 0, and "drumo" already starts at x 50.
const Caption kCaptions[] = {
    {"korpane", 0, 0}, {"drumo", 50, 0},   {"halminkatro", 90, 0}, {"pelmuri", 520, 2},
    {"kesk", 520, 24}, {"rohmo", 520, 46}, {"nuvi", 520, 68}};

std::string rgb(uint32_t c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "(%u, %u, %u)", c >> 16, (c >> 8) & 255, c & 255);
  return buf;
}

// The position and the two colours mean something only when count is above 0.
struct Diff {
  long count = 0;
  int x = 0, y = 0;
  uint32_t got = 0, want = 0;
};

// Picture::at does no bounds check, so callers test the screenshot with is_screen first. The
// increment sits behind the && and so runs for differing pixels only; the body is entered for the
// first of them in row order.
Diff compare(const Picture& shot, const Picture& want) {
  Diff d;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (shot.at(x, y) != want.at(x, y) && d.count++ == 0) {
        d.x = x, d.y = y;
        d.got = shot.at(x, y), d.want = want.at(x, y);
      }
  return d;
}

std::string describe(const Diff& d) {
  std::ostringstream o;
  o << d.count << " pixels differ, the first at (" << d.x << ", " << d.y << "): shown "
    << rgb(d.got) << ", expected " << rgb(d.want);
  return o.str();
}

// A caption as the font renders it: glyph k is the top-left block of the
// font's 27-row cell k; each copy is up to 60 wide, the next one paints over.
Picture caption(const Picture& font, const std::string& text) {
  int n = static_cast<int>(text.size());
  Picture c = blank(15 * n, 15);
  for (int i = 0; i < n; ++i) {
    int k = text[i] - 'a';
    if (font.empty() || k < 0 || k > 25) continue;
    // Three limits: the copy width, the font's own width and what is left of the strip. In "kesk"
    // (60 wide) the first glyph may copy 60 columns, the last only 15. A font too short for cell k
    // gives h <= 0, and nothing is copied.
    int w = std::min({60, font.w, 15 * (n - i)}), h = std::min(15, font.h - 27 * k);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) c.px[y * c.w + 15 * i + x] = font.at(x, 27 * k + y);
  }
  return c;
}

// Swings over 100..300, the range check_opening scans when no expected height fits. Truncation is
// toward zero, before the 200 is added: t = 2400 gives sin(4) * 100 = -75.7, so -75 and y 125,
// where rounding down would give 124.
int arrow_y(uint32_t t) {
  return static_cast<int>(std::trunc(std::sin(t / 600.0) * 100.0)) + 200;
}

Picture opening_frame(const Assets& a, int arrow_top) {
  Picture f = blank(kW, kH);
  paint(f, a.backdrop, 0, 0);
  paint(f, a.arrow, 500, arrow_top, kBlack);
  for (const Caption& c : kCaptions) paint(f, caption(a.font, c.text), c.x, c.y, kBlack);
  return f;
}

// The portrait's x for clock readings t1 (its jitter) and t2 (its drift).
int portrait_x(uint32_t t1, uint32_t t2) {
  // t2 must be at least 40000, as the subtraction is unsigned. The division drops the remainder,
  // so the drift is one pixel per 10 ms; the jitter adds up to 20 either way. At t2 = 42000 the
  // drift is 200 and x lies in 280..320.
  return static_cast<int>(500.0 - 20.0 * std::sin(static_cast<double>(t1)) -
                          (t2 - 40000) / 10);
}

// Paint order matters: the gravestone covers the rune image whole, with no colour left out, and
// the portrait goes over both without its white pixels. Whatever no image covers stays black.
Picture closing_frame(const Assets& a, int portrait_left, bool second_stone) {
  Picture f = blank(kW, kH);
  paint(f, a.rune, 0, 0);
  paint(f, second_stone ? a.stone2 : a.stone1, 0, 200);
  paint(f, a.portrait, portrait_left, 200, kWhite);
  return f;
}

bool is_screen(const Picture& p) {
  return p.w == kW && p.h == kH;
}

// The whole rune column x shows on the screen where it lies in the image.
bool rune_column(const Picture& shot, const Picture& rune, int x) {
  if (x >= rune.w) return false;
  for (int y = 0; y < std::min(kH, rune.h); ++y)
    if (shot.at(x, y) != rune.at(x, y)) return false;
  return true;
}

// The sprite's opaque pixels at (x, y), except those the slice [l, r) covers.
bool sprite_at(const Picture& shot, const Picture& sprite, int x, int y, int l, int r) {
  for (int sy = 0; sy < sprite.h; ++sy)
    for (int sx = 0; sx < sprite.w; ++sx) {
      int px = x + sx, py = y + sy;
      // Pixels off the screen or inside the gap count as neither match nor miss, so a sprite cut
      // by an edge or by the gap is judged by its remaining part.
      if (px < 0 || px >= kW || py >= kH || (px >= l && px < r)) continue;
      uint32_t c = sprite.at(sx, sy);
      if (c != kWhite && shot.at(px, py) != c) return false;
    }
  return true;
}

// Tries five positions per row, centred on l - 81 for odd rows and on r for even ones. With a gap
// of 320..400 (l = 320, r = 401) that is x 237..241 and 399..403. Rows are 18 apart, 0 to 26, the
// last at y 468.
std::string check_rows(const Picture& shot, const Picture& sprite, int l, int r) {
  for (int i = 0; i * 18 < kH; ++i) {
    // Odd rows move left and end where the gap begins; even rows start at its end.
    int from = i % 2 ? l - 83 : r - 2, to = from + 4;
    bool found = false;
    for (int x = from; x <= to && !found; ++x)
      found = sprite_at(shot, sprite, x, 18 * i, l, r);
    if (!found)
      return "row " + std::to_string(i) + " (y = " + std::to_string(18 * i) +
             "): no symbol sprite at x " + std::to_string(from) + ".." +
             std::to_string(to) + " beside the gap " + std::to_string(l) + ".." +
             std::to_string(r - 1);
  }
  return "";
}

}  // namespace

Picture blank(int w, int h) {
  Picture p;
  p.w = w, p.h = h;
  p.px.assign(static_cast<size_t>(w) * h, kBlack);
  return p;
}

Picture load_picture(const std::string& path) {
  Picture p;
  SDL_Surface* s = IMG_Load(path.c_str());
  // The empty picture is how a failed load is reported; paint draws nothing from it.
  if (!s) return p;
  p = blank(s->w, s->h);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      fx::RGB c = fx::get(s, x, y);
      p.px[static_cast<size_t>(y) * p.w + x] =
          uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
    }
  SDL_FreeSurface(s);
  return p;
}

void paint(Picture& dst, const Picture& src, int x0, int y0,
           std::optional<uint32_t> key) {
  // A negative offset skips the source's hidden part: with x0 = -30 copying starts at source
  // column 30, which lands on column 0.
  for (int y = std::max(0, -y0); y < src.h && y0 + y < dst.h; ++y)
    for (int x = std::max(0, -x0); x < src.w && x0 + x < dst.w; ++x) {
      uint32_t c = src.at(x, y);
      if (!key || c != *key) dst.px[static_cast<size_t>(y0 + y) * dst.w + x0 + x] = c;
    }
}

Assets load_assets(const std::string& tree) {
  Assets a;
  a.font = load_picture(tree + "/font.png");
  a.backdrop = load_picture(tree + "/data/mmh.png");
  a.arrow = load_picture(tree + "/data/arrow.png");
  a.sprite = load_picture(tree + "/data/swastika.png");
  a.rune = load_picture(tree + "/data/riimu.png");
  a.portrait = load_picture(tree + "/data/vorlak.png");
  a.stone1 = load_picture(tree + "/data/hautakivi.png");
  a.stone2 = load_picture(tree + "/data/velmon_hautakivi.png");
  return a;
}

// Needs w.lo <= w.hi, or there is no height to try. Many clock readings share a height, so the set
// keeps each frame from being composed more than once.
std::string check_opening(const Picture& shot, const Assets& a, Window w) {
  if (!is_screen(shot)) return "the screenshot is not 640 x 480";
  std::set<int> heights;
  for (uint32_t t = w.lo; t <= w.hi; ++t) heights.insert(arrow_y(t));
  Diff best;
  int best_y = 0;
  // -1 marks that no candidate has been compared yet; a real count here is at least 1, since 0
  // returns at once.
  best.count = -1;
  for (int y : heights) {
    Diff d = compare(shot, opening_frame(a, y));
    if (d.count == 0) return "";
    if (best.count < 0 || d.count < best.count) best = d, best_y = y;
  }
  std::string msg = "at " + window_text(w) + " the arrow must be at x 500, y " +
                    std::to_string(*heights.begin()) + ".." +
                    std::to_string(*heights.rbegin()) + "; nearest, y " +
                    std::to_string(best_y) + ": " + describe(best);
  // Only for the message: a match at another height tells a clock outside the window from a
  // picture that is wrong in itself.
  for (int y = 100; y <= 300; ++y)
    if (compare(shot, opening_frame(a, y)).count == 0)
      return msg + "; the screen matches the arrow at y " + std::to_string(y);
  return msg;
}

std::string check_reveal(const Picture& shot, const Assets& a) {
  if (!is_screen(shot)) return "the screenshot is not 640 x 480";
  if (a.rune.empty() || a.sprite.empty()) return "the rune or sprite image does not load";
  const int mid = 360;  // the middle of the gap, where the columns crossed
  if (!rune_column(shot, a.rune, mid))
    return "column " + std::to_string(mid) +
           " in the middle of the gap does not show the rune";
  // The gap is the half-open range [l, r), grown from the middle column while neighbours still
  // show the rune. Columns 320..400 give l = 320, r = 401 and the sum 721.
  int l = mid, r = mid + 1;
  while (l > 0 && rune_column(shot, a.rune, l - 1)) --l;
  while (r < kW && rune_column(shot, a.rune, r)) ++r;
  std::string span = "the rune shows in place over columns " + std::to_string(l) + ".." +
                     std::to_string(r - 1);
  if (l == 0 || r == kW) return span + ": the gap must lie inside the screen";
  // From 81 pixels right of the left-moving column to the right-moving one:
  // (740 - e/10 + 81) + (e/10 - 100) = 721; truncating a fractional e/10
  // takes one off, and a later reading for the right end can add one.
  if (l + r < 720 || l + r > 722)
    return span +
           ", not from 81 pixels right of one column to the other (start + end = " +
           std::to_string(l + r) + ", expected 720..722)";
  std::string rows = check_rows(shot, a.sprite, l, r);
  return rows.empty() ? "" : span + "; " + rows;
}

std::string check_closing(const Picture& shot, const Assets& a, Window w) {
  if (!is_screen(shot)) return "the screenshot is not 640 x 480";
  // Ordered by x first, so the first and last entries give the x range for the message. The drift
  // may be read 1 ms after the jitter, hence t + 1: at t = 42009 the drift is 200 or 201. The
  // gravestone goes by t alone.
  std::set<std::pair<int, bool>> allowed;
  for (uint32_t t = w.lo; t <= w.hi; ++t)
    for (uint32_t t2 : {t, t + 1}) allowed.insert({portrait_x(t, t2), t >= 46000});
  for (const auto& c : allowed)
    if (compare(shot, closing_frame(a, c.first, c.second)).count == 0) return "";
  std::string msg = "at " + window_text(w) + " expected the portrait at y 200 and x " +
                    std::to_string(allowed.begin()->first) + ".." +
                    std::to_string(allowed.rbegin()->first) + " with the " +
                    (w.lo >= 46000  ? "second"
                     : w.hi < 46000 ? "first"
                                    : "first or second") +
                    " gravestone";
  // Again only for the message: tries both gravestones with the portrait from just off the left
  // edge to just off the right, composing a full frame each time, so a failure is much slower than
  // a pass.
  for (bool second : {false, true})
    for (int x = -a.portrait.w; x <= kW; ++x)
      if (compare(shot, closing_frame(a, x, second)).count == 0)
        return msg + "; the screen shows it at x " + std::to_string(x) + " with the " +
               (second ? "second" : "first") + " gravestone";
  auto c = *allowed.begin();
  return msg + "; x " + std::to_string(c.first) + ": " +
         describe(compare(shot, closing_frame(a, c.first, c.second)));
}

std::string window_text(Window w) {
  return "clock " + std::to_string(w.lo) + ".." + std::to_string(w.hi) + " ms";
}

std::vector<Planned> real_run_shots(double opening) {
  // Entries without count and gap take Planned's defaults, 3 shots 40 ms apart. The five of
  // "stone1" are due from 45300 to 45700, leaving 300 ms before the switch that check_closing
  // places at 46000.
  return {{"opening", opening},
          {"reveal", 21500},
          {"closing", 42000},
          {"stone1", 45300, 5, 100},
          {"stone2", 46300}};
}

}  // namespace e2e
