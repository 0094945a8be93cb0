// The desktop icon: a square cut of one of the demo's pictures, scaled down
// with its coverage, so that what the picture keys out stays transparent.
#pragma once
#include <vector>

#include "image.h"

// The square of `side` pixels at (x, y) of `from`, as a `size` x `size` image;
// the part of the square outside the picture is transparent.
Image cut_icon(const Image& from, int x, int y, int side, int size);
// 8-bit RGBA rows, the alpha channel being the coverage.
std::vector<unsigned char> rgba_rows(const Image& img);
