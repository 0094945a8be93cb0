// What the screen must show at a given demo clock, composed from a case
// tree's own images, and the checks of screenshots against it.
#ifndef E2E_FRAMES_H
#define E2E_FRAMES_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

// RGB pixels as 0xRRGGBB; alpha is dropped, as the program's blits drop it.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
  bool empty() const { return px.empty(); }
};

Picture load_picture(const std::string& path);  // any format IMG_Load reads
Picture blank(int w, int h);                    // all (0, 0, 0)
// Copies src onto dst with its top-left corner at (x, y), clipped, leaving out
// the pixels of colour `key`.
void paint(Picture& dst, const Picture& src, int x, int y,
           std::optional<uint32_t> key = std::nullopt);

// Images of a run-time tree; a file that does not load stays empty.
struct Assets {
  Picture font, backdrop, arrow, sprite, rune, portrait, stone1, stone2;
};
Assets load_assets(const std::string& tree);

// A screenshot to take, by name, at a moment of a run.
struct Planned {
  const char* name;
  double at;        // ms from the run's own starting point
  int count = 3;    // shots, one after another
  double gap = 40;  // ms between them
};

// The real run's screenshots: the opening at `opening` (before its noise
// starts), the reveal with both columns on screen, the closing scene early,
// and either side of the gravestone switch at 46 s: before it, a shot every
// 100 ms from 45.3 s, so that a late one still leaves one wholly before.
std::vector<Planned> real_run_shots(double opening);

// Demo clock readings that can lie behind a screenshot.
struct Window {
  uint32_t lo, hi;
};

// Each returns "" when the screenshot is one the program may show at some
// clock in `w`, else what differs.
// Opening phase before the noise: backdrop, arrow at x 500, captions.
std::string check_opening(const Picture& shot, const Assets& a, Window w);
// Reveal: the sprites in their rows and the rune in place between the columns.
std::string check_reveal(const Picture& shot, const Assets& a);
// Closing scene: rune image, gravestone at (0, 200), drifting portrait.
std::string check_closing(const Picture& shot, const Assets& a, Window w);
std::string window_text(Window w);

}  // namespace e2e

#endif
