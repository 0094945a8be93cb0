// The desktop icon: a square RGBA picture of the portrait's hooded head,
// transparent where the portrait keys out its background.
#include <gtest/gtest.h>

#include <cstdlib>

#include "asset_image.h"

namespace {

// The portrait's top square, 170 pixels from row 12, shrunk to the icon.
const int kSize = 128, kTop = 12, kSide = 170;

TEST(Icon, IsTheSquareRgbaPortraitHeadOnTransparency) {
  Surface icon = load_image(DEMO_ICON);
  Surface portrait = load_image(run_file("data/vorlak.png"));
  ASSERT_TRUE(icon && portrait) << IMG_GetError();
  ASSERT_EQ(icon->w, kSize);
  ASSERT_EQ(icon->h, kSize);
  ASSERT_EQ(icon->format->BitsPerPixel, 32);
  ASSERT_NE(icon->format->Amask, 0u) << "the icon has no alpha channel";

  const fx::RGBA white{255, 255, 255, 255};
  int opaque = 0, clear = 0, wrong_clear = 0;
  long diff = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      fx::RGBA p = fx::get_rgba(icon.get(), x, y);
      // The portrait pixel at the middle of this icon pixel's footprint.
      int px = (2 * x + 1) * kSide / (2 * kSize);
      int py = kTop + (2 * y + 1) * kSide / (2 * kSize);
      fx::RGBA q = fx::get_rgba(portrait.get(), px, py);
      if (p.a == 0) {
        ++clear;
        if (!(q.rgb() == white.rgb())) ++wrong_clear;
      } else if (p.a == 255) {
        ++opaque;
        diff += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
      }
    }
  for (auto [x, y] : {std::pair{0, 0}, {kSize - 1, 0}})
    EXPECT_EQ(fx::get_rgba(icon.get(), x, y).a, 0) << "corner (" << x << ", " << y << ")";
  EXPECT_GT(opaque, kSize * kSize / 3) << "the head fills too little of the icon";
  EXPECT_GT(clear, kSize * kSize / 10) << "no transparent background around the head";
  // Edges of the figure may fall either way; the body of either may not.
  EXPECT_LT(wrong_clear, clear / 50) << "transparent where the portrait has its figure";
  ASSERT_GT(opaque, 0);
  EXPECT_LT(diff / opaque, 40) << "the icon's colours are not the portrait's";
}

}  // namespace
