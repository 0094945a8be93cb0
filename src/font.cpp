// font: captions are 15 pixels a letter; glyph k is the top-left 15 x 15 block
// of the 27-row cell k of the font image.
#include "font.h"

#include "loader.h"

extern SDL_Surface* screen;

static const int kGlyph = 15;
static const int kCellRows = 27;

font::font() : current_surface(nullptr), src_rect(), dst_rect() {
  current_surface = load_image("font.png");
  surfaces.push_back(current_surface);
}

// Releases the list only: the surfaces live as long as the process.
font::~font() {}

void font::text(std::string s) {
  src_rect.x = 0;
  src_rect.w = 60;
  dst_rect.y = 0;
  current_surface = SDL_CreateRGBSurface(0, kGlyph * static_cast<int>(s.size()), kGlyph,
                                         32, 0, 0, 0, 0);
  // A caption that could not be made still takes its index, drawing nothing.
  if (current_surface) {
    for (size_t i = 0; i < s.size(); ++i) {
      int k = static_cast<signed char>(s[i]) - 'a';
      dst_rect.x = static_cast<Sint16>(kGlyph * i);
      if (k < 0 || k > 25) {
        // No cell for it: an empty strip. Skipping the blit also keeps a source
        // above the image from moving dst_rect down for the letters after it.
        SDL_Rect strip = {dst_rect.x, 0, kGlyph, kGlyph};
        SDL_FillRect(current_surface, &strip, 0);
        continue;
      }
      src_rect.y = static_cast<Sint16>(kCellRows * k);
      src_rect.h = kCellRows;
      SDL_UpperBlit(surfaces[0], &src_rect, current_surface, &dst_rect);
    }
    SDL_SetColorKey(current_surface, SDL_SRCCOLORKEY,
                    SDL_MapRGB(current_surface->format, 0, 0, 0));
  }
  surfaces.push_back(current_surface);
}

void font::draw(int x, int y, int index) {
  if (index < 0 || static_cast<size_t>(index) >= surfaces.size()) return;
  dst_rect.x = static_cast<Sint16>(x);
  dst_rect.y = static_cast<Sint16>(y);
  SDL_UpperBlit(surfaces[index], nullptr, screen, &dst_rect);
}
