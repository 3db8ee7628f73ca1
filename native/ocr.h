// Digit recognition inside the engine: the steps that turn a grey picture of
// a printed grid into 81 digits. The steps are exposed one by one so that the
// weight trainer (tools/ocr_trainer) feeds its network exactly the glyphs
// that recognition itself produces.
#pragma once

#include <cstdint>

namespace ocr {

constexpr int kGlyphSide = 24;
constexpr int kGlyphPixels = kGlyphSide * kGlyphSide;  // 576 network inputs
constexpr int kHiddenUnits = 96;
constexpr int kClasses = 10;  // 0 = not a digit, 1-9 = the digit
constexpr float kAcceptProbability = 0.55f;

// The network's trained tables (generated into native/ocr_weights.cpp).
extern const float kOcrW1[kGlyphPixels][kHiddenUnits];
extern const float kOcrB1[kHiddenUnits];
extern const float kOcrW2[kHiddenUnits][kClasses];
extern const float kOcrB2[kClasses];

// Inclusive pixel bounds of the grid's outer lines, or of the whole image.
struct GridBounds {
  int top, bottom, left, right;
};

// A cell's crop inside the image after the inset that drops the grid lines.
struct CellRect {
  int x0, y0, cw, ch;
};

enum class CellOutcome {
  kTooSmall,  // the crop is 5 pixels or less along a side: no glyph, no report
  kRejected,  // no ink blob, a speck or a flat dash
  kGlyph,     // the canvas holds the normalised blob
};

GridBounds find_grid_bounds(const uint8_t* grey, int width, int height);
CellRect cell_rect(const GridBounds& bounds, int width, int height, int row, int col);

// Isolates the ink blob of a cw x ch crop (row-major bytes) and normalises it
// into the 24 x 24 canvas, ink 1.0. The canvas is written only for kGlyph.
CellOutcome cell_glyph(const uint8_t* crop, int cw, int ch, float canvas[kGlyphPixels]);

// Runs the network on a canvas with the given tables; writes the winning
// class and its probability.
struct Network {
  const float (*w1)[kHiddenUnits];
  const float* b1;
  const float (*w2)[kClasses];
  const float* b2;
};
Network trained_network();
void classify_glyph(const Network& net, const float canvas[kGlyphPixels], int* cls, float* probability);

// Smallest side of an image that recognition reads, in pixels.
constexpr int kMinSide = 27;

// Fills out[81] with the digits read from a width x height grey image;
// false only when a side is below 27 pixels or grey is null.
bool ocr_recognize(const uint8_t* grey, int width, int height, int32_t out[81]);

// Converts count pixels of 1-4 bytes to grey: 1 byte is grey, 2 bytes grey
// plus alpha, 3 and 4 bytes red, green, blue (and an ignored fourth) weighted
// 299 : 587 : 114.
void grey_from_pixels(const uint8_t* pixels, uint64_t count, int bytes_per_pixel, uint8_t* grey);

}  // namespace ocr
