// Box-filtered downscale of a premultiplied canvas, and its RGBA bytes.
#include "icon.h"

#include <algorithm>
#include <cmath>

namespace {

// Each output pixel averages a grid of source pixels under its footprint:
// premultiplied values average without dark fringes along the edges.
constexpr int kTaps = 4;

void average_into(const Image& from, float sx, float sy, float step, float* out) {
  float sum[4] = {0, 0, 0, 0};
  for (int j = 0; j < kTaps; ++j)
    for (int i = 0; i < kTaps; ++i) {
      int x = static_cast<int>(std::floor(sx + (i + 0.5f) * step / kTaps));
      int y = static_cast<int>(std::floor(sy + (j + 0.5f) * step / kTaps));
      if (!from.inside(x, y)) continue;
      const float* p = from.at(x, y);
      for (int c = 0; c < 4; ++c) sum[c] += p[c];
    }
  for (int c = 0; c < 4; ++c) out[c] = sum[c] / (kTaps * kTaps);
}

unsigned char byte(float v) {
  return static_cast<unsigned char>(std::clamp(std::lround(v * 255.0f), 0L, 255L));
}

}  // namespace

Image cut_icon(const Image& from, int x, int y, int side, int size) {
  Image icon(size, size);
  float step = static_cast<float>(side) / size;
  for (int j = 0; j < size; ++j)
    for (int i = 0; i < size; ++i)
      average_into(from, x + i * step, y + j * step, step, icon.at(i, j));
  return icon;
}

std::vector<unsigned char> rgba_rows(const Image& img) {
  std::vector<unsigned char> out;
  out.reserve(static_cast<size_t>(img.width()) * img.height() * 4);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      Color c = img.color(x, y);
      out.insert(out.end(), {byte(c.r), byte(c.g), byte(c.b), byte(img.at(x, y)[3])});
    }
  return out;
}
