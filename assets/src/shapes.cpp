// Distance functions for circles, ellipses, boxes, arches, polygons and strokes,
// and the one painter that turns any of them into antialiased pixels.
#include "shapes.h"

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace {

// Describes shapes as distance functions, negative inside and positive outside, with a bounding
// box, and paints them. The painter visits just the box plus a margin, so a box smaller than its
// shape would cut it off. Distance at the pixel centre becomes coverage, the clip reduces it, and
// the gradient, bevel and grain settle the colour before it is blended. Clips and turned shapes
// use the same form, so they need no painter of their own.
float length(float x, float y) {
  return std::sqrt(x * x + y * y);
}

float segment_distance(Point p, Point a, Point b, float* t_out) {
  float bx = b.x - a.x, by = b.y - a.y, px = p.x - a.x, py = p.y - a.y;
  float len2 = bx * bx + by * by;
  // t is the place along the segment, held to 0 to 1 so that points past an end measure to that
  // end. Repeated points have no length and count as a dot.
  float t = len2 > 0 ? std::clamp((px * bx + py * by) / len2, 0.0f, 1.0f) : 0.0f;
  *t_out = t;
  return length(px - bx * t, py - by * t);
}

Shape bounded(std::function<float(float, float)> f, const std::vector<Point>& pts,
              float margin) {
  // Starts inside out so the first point sets all four sides; with no points the painter's loops
  // do not run.
  Shape s{std::move(f), 1e9f, 1e9f, -1e9f, -1e9f};
  for (const Point& p : pts) {
    s.x0 = std::min(s.x0, p.x - margin), s.y0 = std::min(s.y0, p.y - margin);
    s.x1 = std::max(s.x1, p.x + margin), s.y1 = std::max(s.y1, p.y + margin);
  }
  return s;
}

Color base_color(const Style& st, const Shape& s, float px, float py) {
  float t = 0.0f;
  switch (st.gradient) {
    case Gradient::kNone:
      return st.color;
    case Gradient::kVertical:
      t = (py - s.y0) / std::max(1.0f, s.y1 - s.y0);
      break;
    case Gradient::kHorizontal:
      t = (px - s.x0) / std::max(1.0f, s.x1 - s.x0);
      break;
    case Gradient::kRadial: {
      float cx = (s.x0 + s.x1) * 0.5f, cy = (s.y0 + s.y1) * 0.5f;
      float rx = std::max(1.0f, (s.x1 - s.x0) * 0.5f),
            ry = std::max(1.0f, (s.y1 - s.y0) * 0.5f);
      // Reaches 1 at the middle of the box sides; corners lie beyond and are clamped to the end
      // colour.
      t = length((px - cx) / rx, (py - cy) / ry);
      break;
    }
  }
  return mix(st.color, st.to, std::clamp(t, 0.0f, 1.0f));
}

// Brightens rims that face the light (from the upper left) and darkens the others.
float bevel_factor(const Style& st, const Shape& s, float px, float py, float d) {
  if (st.bevel <= 0.0f || -d >= st.bevel) return 1.0f;
  // The change in distance across one pixel points out of the shape, which gives the direction the
  // rim faces.
  float gx = s.distance(px + 0.5f, py) - s.distance(px - 0.5f, py);
  float gy = s.distance(px, py + 0.5f) - s.distance(px, py - 0.5f);
  float g = length(gx, gy);
  if (g < 1e-6f) return 1.0f;
  // A top edge points straight up and gets 0.83, so a light of 0.5 brightens its outline by about
  // 1.41.
  float facing = (gx * -0.55f + gy * -0.83f) / g;
  // Full at the outline, falling to nothing at bevel pixels inside.
  float weight = 1.0f - std::max(0.0f, -d) / st.bevel;
  return 1.0f + st.light * facing * weight;
}

void put(Image& img, int x, int y, Color c, float a, BlendMode mode) {
  switch (mode) {
    case BlendMode::kOver:
      img.blend(x, y, c, a);
      break;
    case BlendMode::kAdd:
      img.add(x, y, c, a);
      break;
    case BlendMode::kMultiply: {
      // Writes to the pixel directly, so x and y must lie in the image; paint clamps its loops to
      // that. Half coverage of a 0.5 channel multiplies by 0.75.
      float* p = img.at(x, y);
      p[0] *= 1.0f + (c.r - 1.0f) * a;
      p[1] *= 1.0f + (c.g - 1.0f) * a;
      p[2] *= 1.0f + (c.b - 1.0f) * a;
      break;
    }
  }
}

}  // namespace

Shape circle_shape(float cx, float cy, float r) {
  return {[=](float x, float y) { return length(x - cx, y - cy) - r; }, cx - r, cy - r,
          cx + r, cy + r};
}

Shape ellipse_shape(float cx, float cy, float rx, float ry) {
  auto f = [=](float x, float y) {
    float px = (x - cx) / rx, py = (y - cy) / ry;
    float k0 = length(px, py), k1 = length(px / rx, py / ry);
    // At the centre the formula would be zero over zero, so the depth is given as the smaller
    // radius.
    if (k1 < 1e-6f) return -std::min(rx, ry);
    return k0 * (k0 - 1.0f) / k1;
  };
  return {f, cx - rx, cy - ry, cx + rx, cy + ry};
}

Shape box_shape(float x, float y, float w, float h, float radius) {
  // The half sizes shrink by radius and the distance gives it back, which rounds the corners
  // without changing the outer size.
  float cx = x + w * 0.5f, cy = y + h * 0.5f, hx = w * 0.5f - radius,
        hy = h * 0.5f - radius;
  auto f = [=](float px, float py) {
    float qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
    return length(std::max(qx, 0.0f), std::max(qy, 0.0f)) +
           std::min(std::max(qx, qy), 0.0f) - radius;
  };
  return {f, x, y, x + w, y + h};
}

Shape arch_shape(float x, float y, float w, float h) {
  float r = w * 0.5f;
  // The body starts at the circle's centre line: w = 40 and h = 100 give a radius of 20 above a
  // body 80 tall. h should be at least half of w.
  Shape body = box_shape(x, y + r, w, h - r, 0.0f);
  Shape top = circle_shape(x + r, y + r, r);
  auto f = [=](float px, float py) {
    return std::min(body.distance(px, py), top.distance(px, py));
  };
  return {f, x, y, x + w, y + h};
}

Shape polygon_shape(std::vector<Point> pts) {
  auto f = [pts](float x, float y) {
    float best = 1e9f;
    bool in = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      float t;
      best = std::min(best, segment_distance({x, y}, pts[j], pts[i], &t));
      const Point &a = pts[j], &b = pts[i];
      // Counts the edges crossed to the right of the point; an odd count means inside, so areas
      // covered twice become holes. A level edge fails the first test, which keeps the division
      // from meeting zero.
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
        in = !in;
    }
    return in ? -best : best;
  };
  return bounded(f, pts, 1.0f);
}

Shape stroke_shape(std::vector<Point> pts, float w0, float w1) {
  std::vector<float> along(pts.size(), 0.0f);
  for (size_t i = 1; i < pts.size(); ++i)
    along[i] = along[i - 1] + length(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
  float total = std::max(along.back(), 1e-3f);
  auto f = [=](float x, float y) {
    float best = 1e9f;
    if (pts.size() == 1) return length(x - pts[0].x, y - pts[0].y) - w0 * 0.5f;
    for (size_t i = 1; i < pts.size(); ++i) {
      float t;
      float d = segment_distance({x, y}, pts[i - 1], pts[i], &t);
      // Taper follows the length travelled and not the point count, so unevenly spaced points
      // still narrow evenly.
      float s = (along[i - 1] + (along[i] - along[i - 1]) * t) / total;
      best = std::min(best, d - (w0 + (w1 - w0) * s) * 0.5f);
    }
    return best;
  };
  return bounded(f, pts, std::max(w0, w1) * 0.5f + 1.0f);
}

std::vector<Point> smooth_path(const std::vector<Point>& pts, bool closed, int steps) {
  std::vector<Point> out;
  int n = static_cast<int>(pts.size());
  if (n < 3) return pts;
  auto get = [&](int i) {
    // Wraps at both ends, so index -1 is the last point; an open path repeats its end points
    // instead.
    if (closed) return pts[((i % n) + n) % n];
    return pts[std::clamp(i, 0, n - 1)];
  };
  int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    Point p0 = get(i - 1), p1 = get(i), p2 = get(i + 1), p3 = get(i + 2);
    for (int s = 0; s < steps; ++s) {
      float t = static_cast<float>(s) / steps, t2 = t * t, t3 = t2 * t;
      auto cr = [&](float a, float b, float c, float d) {
        // A Catmull-Rom curve, which passes through the given points: at t = 0 it yields b
        // exactly.
        return 0.5f * (2 * b + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 +
                       (-a + 3 * b - 3 * c + d) * t3);
      };
      out.push_back({cr(p0.x, p1.x, p2.x, p3.x), cr(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  // Segments leave out their own end, which the next one supplies, so an open path adds its last
  // point: three points at four steps give nine.
  if (!closed) out.push_back(pts.back());
  return out;
}

void paint(Image& img, const Shape& s, const Style& st,
           const std::optional<Shape>& clip) {
  float margin = st.soft + 1.0f;
  int x0 = std::max(0, static_cast<int>(std::floor(s.x0 - margin)));
  int y0 = std::max(0, static_cast<int>(std::floor(s.y0 - margin)));
  int x1 = std::min(img.width() - 1, static_cast<int>(std::ceil(s.x1 + margin)));
  int y1 = std::min(img.height() - 1, static_cast<int>(std::ceil(s.y1 + margin)));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = s.distance(px, py);
      // The edge ramps over soft pixels centred on the outline: with soft 1 a distance of 0 gives
      // 0.5 and 0.25 outside gives 0.25.
      float cover = std::clamp(0.5f - d / st.soft, 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      // The clip edge stays one pixel wide whatever soft is.
      if (clip) cover *= std::clamp(0.5f - clip->distance(px, py), 0.0f, 1.0f);
      if (cover <= 0.0f) continue;
      Color c = base_color(st, s, px, py);
      float k = bevel_factor(st, s, px, py, d);
      if (st.grain > 0.0f)
        k *=
            1.0f +
            st.grain *
                (fbm(px / st.grain_scale, py / st.grain_scale, st.seed, 4) * 2.0f - 1.0f);
      put(img, x, y, scale(c, k), cover * st.alpha, st.mode);
    }
}
