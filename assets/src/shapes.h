// Antialiased shapes for the picture programs: each shape is a signed distance
// function with a bounding box, painted with a style (gradient, grain, bevel).
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "image.h"

struct Point {
  float x = 0, y = 0;
};

struct Shape {
  std::function<float(float, float)> distance;  // < 0 inside, in pixels
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;         // bounding box
};

Shape circle_shape(float cx, float cy, float r);
Shape ellipse_shape(float cx, float cy, float rx, float ry);
Shape box_shape(float x, float y, float w, float h, float radius);
// A gravestone outline: a box whose top is a half circle.
Shape arch_shape(float x, float y, float w, float h);
Shape polygon_shape(std::vector<Point> pts);
// A polyline of round-capped segments whose width runs from w0 to w1.
Shape stroke_shape(std::vector<Point> pts, float w0, float w1);
// Catmull-Rom points through pts, for organic outlines.
std::vector<Point> smooth_path(const std::vector<Point>& pts, bool closed, int steps);

enum class Gradient { kNone, kVertical, kHorizontal, kRadial };
enum class BlendMode { kOver, kAdd, kMultiply };

struct Style {
  Color color{1, 1, 1};
  Color to{1, 1, 1};
  Gradient gradient = Gradient::kNone;
  float alpha = 1.0f;
  float soft = 1.0f;   // edge width in pixels
  float grain = 0.0f;  // fractal noise modulation of brightness
  float grain_scale = 8.0f;
  uint32_t seed = 1;
  float bevel = 0.0f;  // width of the lit or shaded rim, pixels
  float light = 0.5f;  // strength of that rim
  BlendMode mode = BlendMode::kOver;
};

// Paints shape with style, limited to clip where one is given.
void paint(Image& img, const Shape& shape, const Style& style,
           const std::optional<Shape>& clip);
