// Draws printed-looking sudoku grids with FreeType: grid lines (thin inside
// the boxes, thicker between them and around), one character per cell, each
// slightly moved, turned and made bolder or thinner, then the whole picture
// blurred and given sensor noise. The digit trainer learns from these
// pictures and the recognition tests read them, so both see the same kind of
// print. Header-only, so that each of the two builds it with FreeType
// without the engine depending on it.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ocr_render {

// A small seeded generator with its own distributions, so that a seed gives
// the same pictures with any standard library.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
  int below(int n) { return static_cast<int>(uniform() * n); }
  double normal() {
    const double u = std::max(uniform(), 1e-300), v = uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * v);
  }

 private:
  uint64_t state_;
};

// One font file opened with its own FreeType library (a face is not shared
// between threads).
class Font {
 public:
  explicit Font(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~Font() {
    if (face_ != nullptr) FT_Done_Face(face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;
  bool ok() const { return face_ != nullptr; }
  FT_Face face() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

struct GridStyle {
  int side = 400;             // picture width and height in pixels
  double margin = 0.0;        // paper around the outer lines, pixels
  double thin_line = 1.0;     // line widths in pixels
  double thick_line = 3.0;
  double outer_line = 3.0;
  double line_darkness = 1.0; // 1 prints lines as dark as the digits
  double digit_height = 0.6;  // the font's pixel size as a fraction of the cell pitch
  double jitter = 0.05;       // largest move of a glyph, as a fraction of the pitch
  double max_rotation = 3.0;  // degrees either way
  double embolden = 0.0;      // outline growth as a fraction of the pixel size (negative thins)
  double width_scale = 1.0;   // horizontal stretch of the glyphs
  double blur_sigma = 0.0;    // Gaussian blur, pixels
  double noise_sigma = 0.0;   // Gaussian noise, grey levels
  int paper = 245, ink = 20;  // grey levels
};

namespace detail {

inline double overlap(double a0, double a1, double b0, double b1) {
  return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// Adds an axis-aligned rectangle with fractional edges as coverage.
inline void fill_rect(std::vector<float>& cover, int side, double x0, double y0, double x1, double y1, float amount) {
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(side, static_cast<int>(std::ceil(x1)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(side, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    const double cy = overlap(y, y + 1, y0, y1);
    for (int x = ix0; x < ix1; ++x) {
      float& c = cover[static_cast<size_t>(y) * side + x];
      c = std::max(c, static_cast<float>(cy * overlap(x, x + 1, x0, x1)) * amount);
    }
  }
}

inline void blur(std::vector<float>& img, int side, double sigma) {
  if (sigma <= 0.05) return;
  const int radius = std::max(1, static_cast<int>(std::ceil(sigma * 3.0)));
  std::vector<float> kernel(2 * radius + 1);
  float sum = 0.0f;
  for (int i = -radius; i <= radius; ++i) sum += kernel[i + radius] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)));
  for (float& k : kernel) k /= sum;
  std::vector<float> tmp(img.size());
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float acc = 0.0f;
      for (int i = -radius; i <= radius; ++i) acc += kernel[i + radius] * img[static_cast<size_t>(y) * side + std::clamp(x + i, 0, side - 1)];
      tmp[static_cast<size_t>(y) * side + x] = acc;
    }
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      float acc = 0.0f;
      for (int i = -radius; i <= radius; ++i) acc += kernel[i + radius] * tmp[static_cast<size_t>(std::clamp(y + i, 0, side - 1)) * side + x];
      img[static_cast<size_t>(y) * side + x] = acc;
    }
}

// Draws one character centred on (cx, cy) plus the jitter; false when the
// font has no glyph for it.
inline bool draw_char(std::vector<float>& cover, int side, FT_Face face, uint32_t code, double pixel_size, double cx,
                      double cy, double angle_deg, double embolden, double width_scale) {
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(4.0, pixel_size))) != 0) return false;
  const double a = angle_deg * 3.141592653589793 / 180.0;
  FT_Matrix m;
  m.xx = static_cast<FT_Fixed>(std::cos(a) * width_scale * 65536.0);
  m.xy = static_cast<FT_Fixed>(-std::sin(a) * 65536.0);
  m.yx = static_cast<FT_Fixed>(std::sin(a) * width_scale * 65536.0);
  m.yy = static_cast<FT_Fixed>(std::cos(a) * 65536.0);
  FT_Vector delta{0, 0};
  FT_Set_Transform(face, &m, &delta);
  const FT_UInt index = FT_Get_Char_Index(face, code);
  if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | FT_LOAD_NO_HINTING) != 0) return false;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE && embolden != 0.0)
    FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(embolden * pixel_size * 64.0));
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
  const FT_Bitmap& bm = slot->bitmap;
  const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
  const int left = static_cast<int>(std::lround(cx - w / 2.0)), top = static_cast<int>(std::lround(cy - h / 2.0));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= side || py >= side) continue;
      const float v = bm.buffer[y * bm.pitch + x] / 255.0f;
      float& c = cover[static_cast<size_t>(py) * side + px];
      c = std::max(c, v);
    }
  FT_Set_Transform(face, nullptr, nullptr);
  return true;
}

}  // namespace detail

// Renders a side x side grey picture (0 black, 255 white) of a grid whose
// cell i shows the character chars[i] (0 leaves it empty).
inline std::vector<uint8_t> render_grid(const Font& font, const GridStyle& style, const std::array<uint32_t, 81>& chars,
                                        Rng& rng) {
  const int side = style.side;
  std::vector<float> line_cover(static_cast<size_t>(side) * side, 0.0f);
  std::vector<float> glyph_cover(static_cast<size_t>(side) * side, 0.0f);
  const double g0 = style.margin, g1 = side - style.margin, pitch = (g1 - g0) / 9.0;

  for (int k = 0; k <= 9; ++k) {
    const double w = (k == 0 || k == 9) ? style.outer_line : (k % 3 == 0 ? style.thick_line : style.thin_line);
    // Outer lines lie inside the grid's edge; inner ones are centred on it.
    double p0 = g0 + k * pitch - w / 2.0;
    if (k == 0) p0 = g0;
    if (k == 9) p0 = g1 - w;
    const float dark = static_cast<float>(style.line_darkness);
    detail::fill_rect(line_cover, side, p0, g0, p0 + w, g1, dark);
    detail::fill_rect(line_cover, side, g0, p0, g1, p0 + w, dark);
  }
  for (int i = 0; i < 81; ++i) {
    const double angle = rng.range(-style.max_rotation, style.max_rotation);
    const double dx = rng.range(-style.jitter, style.jitter) * pitch, dy = rng.range(-style.jitter, style.jitter) * pitch;
    if (chars[i] == 0) continue;
    const double cx = g0 + (i % 9 + 0.5) * pitch + dx, cy = g0 + (i / 9 + 0.5) * pitch + dy;
    detail::draw_char(glyph_cover, side, font.face(), chars[i], style.digit_height * pitch, cx, cy, angle,
                      style.embolden, style.width_scale);
  }

  std::vector<float> img(line_cover.size());
  const float span = static_cast<float>(style.paper - style.ink);
  for (size_t i = 0; i < img.size(); ++i) img[i] = style.paper - span * std::max(line_cover[i], glyph_cover[i]);
  detail::blur(img, side, style.blur_sigma);
  std::vector<uint8_t> grey(img.size());
  for (size_t i = 0; i < img.size(); ++i) {
    const double v = img[i] + (style.noise_sigma > 0.0 ? rng.normal() * style.noise_sigma : 0.0);
    grey[i] = static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
  }
  return grey;
}

}  // namespace ocr_render
