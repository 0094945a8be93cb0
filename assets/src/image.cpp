// Canvas compositing, quantisation to 8 bits with ordered dither and colour-key
// protection, and the libpng writer.
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

// t is not clamped: values outside 0 to 1 run on past a or b, which fill_at in the font code makes
// use of.
Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Color scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k};
}

// Starts fully transparent. The cast comes first so that the product is worked out in size_t, not
// int.
Image::Image(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.0f) {}

// Replaces what was there, unlike blend, and stores the colour multiplied by its alpha as the
// other methods expect.
void Image::fill(Color c, float alpha) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float* p = at(x, y);
      p[0] = c.r * alpha, p[1] = c.g * alpha, p[2] = c.b * alpha, p[3] = alpha;
    }
}

void Image::blend(int x, int y, Color c, float alpha) {
  // Pixels off the canvas are ignored, so shapes may hang over its edges.
  if (!inside(x, y) || alpha <= 0.0f) return;
  // Above 1, keep would turn negative and subtract the old colour.
  alpha = std::min(alpha, 1.0f);
  float* p = at(x, y);
  float keep = 1.0f - alpha;
  p[0] = c.r * alpha + p[0] * keep;
  p[1] = c.g * alpha + p[1] * keep;
  p[2] = c.b * alpha + p[2] * keep;
  // Coverage builds up without passing 1: 0.5 over 0.5 gives 0.75.
  p[3] = alpha + p[3] * keep;
}

void Image::add(int x, int y, Color c, float amount) {
  if (!inside(x, y)) return;
  float* p = at(x, y);
  // Stored colour is premultiplied, so the light is scaled by coverage too; an empty pixel stays
  // empty. Sums above 1 are kept here and clamped on conversion to bytes.
  p[0] += c.r * amount * p[3];
  p[1] += c.g * amount * p[3];
  p[2] += c.b * amount * p[3];
}

Color Image::color(int x, int y) const {
  const float* p = at(x, y);
  // Avoids a division by zero; an empty pixel reads as black.
  if (p[3] <= 0.0f) return {};
  return {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
}

namespace {

// 4x4 Bayer matrix: breaks up banding in the long sky gradients.
const float kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The dither acts as a rounding threshold: 100.3 becomes 101 when it is 0.7 or more, otherwise
// 100. The clamp must precede the cast, which is undefined for a float out of range.
unsigned char to_byte(float v, float dither) {
  float b = std::floor(v * 255.0f + dither);
  return static_cast<unsigned char>(std::clamp(b, 0.0f, 255.0f));
}

// A figure pixel that happens to land on the key colour would vanish: nudge it.
void protect_key(unsigned char* rgb, const unsigned char* key) {
  if (rgb[0] != key[0] || rgb[1] != key[1] || rgb[2] != key[2]) return;
  // Moves each channel by 2 towards the middle, so a byte cannot wrap: 255 becomes 253 and 0
  // becomes 2.
  for (int i = 0; i < 3; ++i) rgb[i] = key[i] > 127 ? key[i] - 2 : key[i] + 2;
}

}  // namespace

std::vector<unsigned char> quantise(const Image& img, const PngFormat& fmt) {
  int channels = fmt.alpha ? 4 : 3;
  std::vector<unsigned char> out(static_cast<size_t>(img.width()) * img.height() *
                                 channels);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      unsigned char* o = &out[(static_cast<size_t>(y) * img.width() + x) * channels];
      float coverage = img.at(x, y)[3];
      // A colour key has no partial coverage, so the edge is cut at one half.
      bool keyed_out = fmt.keyed && coverage < 0.5f;
      if (keyed_out) {
        o[0] = fmt.key[0], o[1] = fmt.key[1], o[2] = fmt.key[2];
        if (fmt.alpha) o[3] = fmt.key_alpha;
        continue;
      }
      Color c = img.color(x, y);
      // The half centres the 16 thresholds, which run from 0.03 to 0.97 and repeat every four
      // pixels both ways.
      float d = (kBayer[y & 3][x & 3] + 0.5f) / 16.0f;
      o[0] = to_byte(c.r, d), o[1] = to_byte(c.g, d), o[2] = to_byte(c.b, d);
      // Must follow the dithering, as only the final bytes show whether a pixel hit the key.
      if (fmt.keyed) protect_key(o, fmt.key);
      if (fmt.alpha) o[3] = 255;
    }
  return out;
}

bool write_png(const std::string& path, int w, int h, bool alpha,
               const std::vector<unsigned char>& rows) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handler given, libpng reports a failure in any later call by jumping back to
  // this setjmp, so the clean-up for all of them is here.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    std::fclose(f);
    std::fprintf(stderr, "assetgen: libpng failed writing %s\n", path.c_str());
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  // Must match the tightly packed rows of quantise and rgba_rows: three or four bytes a pixel, no
  // padding.
  size_t stride = static_cast<size_t>(w) * (alpha ? 4 : 3);
  for (int y = 0; y < h; ++y)
    png_write_row(png, const_cast<png_bytep>(&rows[static_cast<size_t>(y) * stride]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only now, so a failed close counts as a failed write.
  return std::fclose(f) == 0;
}
