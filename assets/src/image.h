// The generator's canvas: premultiplied floating-point RGBA pixels, and how a
// finished canvas becomes the 8-bit PNG that the demo loads.
#pragma once
#include <string>
#include <vector>

struct Color {
  float r = 0, g = 0, b = 0;
};

Color mix(Color a, Color b, float t);
Color scale(Color c, float k);

class Image {
 public:
  Image() = default;
  Image(int w, int h);
  int width() const { return w_; }
  int height() const { return h_; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
  // Premultiplied colour and coverage of one pixel.
  float* at(int x, int y) { return &px_[(static_cast<size_t>(y) * w_ + x) * 4]; }
  const float* at(int x, int y) const {
    return &px_[(static_cast<size_t>(y) * w_ + x) * 4];
  }
  void fill(Color c, float alpha);
  // Paints c over the pixel with the given coverage.
  void blend(int x, int y, Color c, float alpha);
  // Adds light to the pixel's colour without changing its coverage.
  void add(int x, int y, Color c, float amount);
  Color color(int x, int y) const;  // unpremultiplied

 private:
  int w_ = 0, h_ = 0;
  std::vector<float> px_;
};

// How a canvas is stored: with or without an alpha channel, and which colour, if
// any, stands for "no pixel" (the demo's colour key).
struct PngFormat {
  bool alpha = true;
  bool keyed = false;
  unsigned char key[3] = {0, 0, 0};
  unsigned char key_alpha = 255;  // alpha written for keyed-out pixels
};

// 8-bit rows (3 or 4 bytes per pixel) after dithering and keying.
std::vector<unsigned char> quantise(const Image& img, const PngFormat& fmt);
// Writes rows of 3 or 4 bytes per pixel; no time stamp, so the bytes never vary.
bool write_png(const std::string& path, int w, int h, bool alpha,
               const std::vector<unsigned char>& rows);
