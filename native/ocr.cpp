// Reads the givens of a printed puzzle from a grey picture of its grid.
// The grid's outer lines are found as the outermost rows and columns that are
// mostly dark; the area between them is cut into 81 cells, each cut a little
// inside its lines. In each cell the ink (pixels well below the cell's median)
// is split into 8-connected blobs; the largest blob that does not run across
// the cell like a grid-line remnant is scaled so that its longer side is 20
// pixels, centred on a 24 x 24 canvas and classified by a small two-layer
// network into "no digit" or 1-9. Only confident digits are reported.
#include "native/ocr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>


namespace ocr {
namespace {

// Read once at load: the environment variable's presence turns on the
// per-cell pictures on standard output.
const bool g_dbg = std::getenv("OCR_DEBUG") != nullptr;

constexpr double kLineFraction = 0.35;
constexpr double kInsetFraction = 0.08;
constexpr int kInkBelowMedian = 45;
constexpr double kMinBlobFraction = 0.006;
constexpr int kGlyphLongSide = 20;

bool is_dark(uint8_t v) { return v < 128; }

struct Component {
  int pixels = 0;
  bool left = false, right = false, top = false, bottom = false;
  int min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  bool line_like() const { return (top && bottom) || (left && right); }
};

int median_byte(const uint8_t* crop, int n) {
  int histogram[256] = {};
  for (int i = 0; i < n; ++i) ++histogram[crop[i]];
  const int position = n / 2;
  int seen = 0;
  for (int v = 0; v < 256; ++v) {
    seen += histogram[v];
    if (seen > position) return v;
  }
  return 255;
}

// Labels the ink pixels into 8-connected components in row-major order,
// growing each with a stack, and records their size, edges and extent.
std::vector<Component> label_components(const std::vector<uint8_t>& ink, int cw, int ch, std::vector<int>& label) {
  label.assign(ink.size(), 0);
  std::vector<Component> components;
  std::vector<int> stack;
  for (int start = 0; start < cw * ch; ++start) {
    if (!ink[start] || label[start] != 0) continue;
    const int id = static_cast<int>(components.size()) + 1;
    Component comp;
    comp.min_x = comp.max_x = start % cw;
    comp.min_y = comp.max_y = start / cw;
    label[start] = id;
    stack.push_back(start);
    while (!stack.empty()) {
      const int p = stack.back();
      stack.pop_back();
      const int x = p % cw, y = p / cw;
      ++comp.pixels;
      comp.left |= x == 0;
      comp.right |= x == cw - 1;
      comp.top |= y == 0;
      comp.bottom |= y == ch - 1;
      comp.min_x = std::min(comp.min_x, x);
      comp.max_x = std::max(comp.max_x, x);
      comp.min_y = std::min(comp.min_y, y);
      comp.max_y = std::max(comp.max_y, y);
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= cw || ny >= ch) continue;
          const int q = ny * cw + nx;
          if (ink[q] && label[q] == 0) {
            label[q] = id;
            stack.push_back(q);
          }
        }
      }
    }
    components.push_back(comp);
  }
  return components;
}

// The largest blob that is not line-like, else the largest of all; the first
// found wins a tie. -1 when there is no blob.
int pick_component(const std::vector<Component>& components) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(components.size()); ++i)
    if (!components[i].line_like() && (best < 0 || components[i].pixels > components[best].pixels)) best = i;
  if (best >= 0) return best;
  for (int i = 0; i < static_cast<int>(components.size()); ++i)
    if (best < 0 || components[i].pixels > components[best].pixels) best = i;
  return best;
}

// Area-averages the bh x bw blob mask down (or up) to nh x nw and centres it.
void normalise_into_canvas(const std::vector<float>& mask, int bw, int bh, float canvas[kGlyphPixels]) {
  const double s = static_cast<double>(kGlyphLongSide) / std::max(bw, bh);
  const int nh = std::max(1, static_cast<int>(std::lround(bh * s)));
  const int nw = std::max(1, static_cast<int>(std::lround(bw * s)));
  std::fill(canvas, canvas + kGlyphPixels, 0.0f);
  const int off_x = (kGlyphSide - nw) / 2, off_y = (kGlyphSide - nh) / 2;
  // Window edges in 64 bits: (i + 1) x bh overflows for very tall blobs.
  auto window = [](int index, int source, int target, int* end) {
    const int begin = static_cast<int>(int64_t{index} * source / target);
    const int64_t ceiling = (int64_t{index + 1} * source + target - 1) / target;
    *end = static_cast<int>(std::min<int64_t>(source, std::max<int64_t>(begin + 1, ceiling)));
    return begin;
  };
  for (int i = 0; i < nh; ++i) {
    int r1 = 0;
    const int r0 = window(i, bh, nh, &r1);
    for (int j = 0; j < nw; ++j) {
      int c1 = 0;
      const int c0 = window(j, bw, nw, &c1);
      float sum = 0.0f;
      int count = 0;
      for (int r = r0; r < r1; ++r)
        for (int c = c0; c < c1; ++c) {
          sum += mask[static_cast<size_t>(r) * bw + c];
          ++count;
        }
      canvas[(off_y + i) * kGlyphSide + off_x + j] = count > 0 ? sum / count : 0.0f;
    }
  }
}

void print_rejected(int row, int col, const uint8_t* crop, int cw, int ch) {
  std::printf("\ncell r%d c%d -> REJECTED (raw %dx%d):\n", row, col, cw, ch);
  const int step_y = std::max(1, ch / 20), step_x = std::max(1, cw / 20);
  for (int y = 0; y < ch; y += step_y) {
    for (int x = 0; x < cw; x += step_x) std::putchar(crop[y * cw + x] < 150 ? '#' : ' ');
    std::putchar('\n');
  }
}

void print_glyph(int row, int col, int cls, float probability, const float canvas[kGlyphPixels]) {
  std::printf("\ncell r%d c%d -> %d (conf %.2f)\n", row, col, cls, probability);
  for (int y = 0; y < kGlyphSide; ++y) {
    for (int x = 0; x < kGlyphSide; ++x) {
      const float v = canvas[y * kGlyphSide + x];
      std::putchar(v > 0.5f ? '#' : v > 0.15f ? '.' : ' ');
    }
    std::putchar('\n');
  }
}

}  // namespace

GridBounds find_grid_bounds(const uint8_t* grey, int width, int height) {
  std::vector<int> row_dark(height, 0), col_dark(width, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* line = grey + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x)
      if (is_dark(line[x])) {
        ++row_dark[y];
        ++col_dark[x];
      }
  }
  auto row_is_line = [&](int y) { return static_cast<double>(row_dark[y]) / width > kLineFraction; };
  auto col_is_line = [&](int x) { return static_cast<double>(col_dark[x]) / height > kLineFraction; };

  GridBounds b{0, height - 1, 0, width - 1};
  for (int y = 0; y < height; ++y)
    if (row_is_line(y)) { b.top = y; break; }
  for (int y = height - 1; y >= 0; --y)
    if (row_is_line(y)) { b.bottom = y; break; }
  for (int x = 0; x < width; ++x)
    if (col_is_line(x)) { b.left = x; break; }
  for (int x = width - 1; x >= 0; --x)
    if (col_is_line(x)) { b.right = x; break; }
  if (b.right - b.left < width / 3 || b.bottom - b.top < height / 3) b = GridBounds{0, height - 1, 0, width - 1};
  return b;
}

CellRect cell_rect(const GridBounds& bounds, int width, int height, int row, int col) {
  const float pw = static_cast<float>(bounds.right - bounds.left + 1) / 9.0f;
  const float ph = static_cast<float>(bounds.bottom - bounds.top + 1) / 9.0f;
  // One axis: the rounded cell edges, moved inwards by 8 % of the cell.
  auto span = [](int index, float pitch, int origin, int limit, int* start) {
    int a = static_cast<int>(std::lround(index * pitch + origin));
    int b = static_cast<int>(std::lround((index + 1) * pitch + origin));
    const int inset = static_cast<int>((b - a) * kInsetFraction);
    a = std::max(0, a + inset);
    b = std::min(limit, b - inset);
    *start = a;
    return b - a;
  };
  CellRect rect{};
  rect.ch = span(row, ph, bounds.top, height, &rect.y0);
  rect.cw = span(col, pw, bounds.left, width, &rect.x0);
  return rect;
}

CellOutcome cell_glyph(const uint8_t* crop, int cw, int ch, float canvas[kGlyphPixels]) {
  if (cw <= 5 || ch <= 5) return CellOutcome::kTooSmall;
  const int n = cw * ch;
  const int threshold = median_byte(crop, n) - kInkBelowMedian;
  std::vector<uint8_t> ink(n);
  for (int i = 0; i < n; ++i) ink[i] = crop[i] < threshold ? 1 : 0;

  std::vector<int> label;
  const std::vector<Component> components = label_components(ink, cw, ch, label);
  const int picked = pick_component(components);
  if (picked < 0) return CellOutcome::kRejected;
  const Component& blob = components[picked];

  int min_pixels = static_cast<int>(n * kMinBlobFraction);
  if (min_pixels < 7) min_pixels = 6;
  if (blob.pixels < min_pixels) return CellOutcome::kRejected;

  const int bw = blob.max_x - blob.min_x + 1, bh = blob.max_y - blob.min_y + 1;
  if (bw > 2.6 * bh && bh < 0.3 * ch) return CellOutcome::kRejected;

  // Only the picked blob's own pixels are ink in the mask; other blobs that
  // reach into its box are left out.
  std::vector<float> mask(static_cast<size_t>(bw) * bh, 0.0f);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x)
      if (label[(blob.min_y + y) * cw + blob.min_x + x] == picked + 1) mask[static_cast<size_t>(y) * bw + x] = 1.0f;
  normalise_into_canvas(mask, bw, bh, canvas);
  return CellOutcome::kGlyph;
}

Network trained_network() { return Network{kOcrW1, kOcrB1, kOcrW2, kOcrB2}; }

void classify_glyph(const Network& net, const float canvas[kGlyphPixels], int* cls, float* probability) {
  float hidden[kHiddenUnits];
  for (int j = 0; j < kHiddenUnits; ++j) hidden[j] = net.b1[j];
  for (int i = 0; i < kGlyphPixels; ++i) {
    const float v = canvas[i];
    if (v == 0.0f) continue;  // most of the canvas is empty
    const float* w = net.w1[i];
    for (int j = 0; j < kHiddenUnits; ++j) hidden[j] += v * w[j];
  }
  for (int j = 0; j < kHiddenUnits; ++j) hidden[j] = std::max(0.0f, hidden[j]);

  float logit[kClasses];
  for (int k = 0; k < kClasses; ++k) logit[k] = net.b2[k];
  for (int j = 0; j < kHiddenUnits; ++j)
    for (int k = 0; k < kClasses; ++k) logit[k] += hidden[j] * net.w2[j][k];

  const float top = *std::max_element(logit, logit + kClasses);
  float prob[kClasses];
  float sum = 0.0f;
  for (int k = 0; k < kClasses; ++k) {
    prob[k] = std::exp(logit[k] - top);
    sum += prob[k];
  }
  int best = 0;
  for (int k = 1; k < kClasses; ++k)
    if (prob[k] > prob[best]) best = k;
  *cls = best;
  *probability = prob[best] / sum;
}

bool ocr_recognize(const uint8_t* grey, int width, int height, int32_t out[81]) {
  std::fill(out, out + 81, 0);
  if (width < kMinSide || height < kMinSide || grey == nullptr) return false;

  const GridBounds bounds = find_grid_bounds(grey, width, height);
  const Network net = trained_network();
  for (int r = 0; r < 9; ++r) {
    for (int c = 0; c < 9; ++c) {
      const CellRect rect = cell_rect(bounds, width, height, r, c);
      if (rect.cw <= 5 || rect.ch <= 5) continue;
      std::vector<uint8_t> crop(static_cast<size_t>(rect.cw) * rect.ch);
      for (int y = 0; y < rect.ch; ++y) {
        const uint8_t* src = grey + static_cast<size_t>(rect.y0 + y) * width + rect.x0;
        std::copy(src, src + rect.cw, crop.begin() + static_cast<size_t>(y) * rect.cw);
      }
      float canvas[kGlyphPixels];
      if (cell_glyph(crop.data(), rect.cw, rect.ch, canvas) != CellOutcome::kGlyph) {
        if (g_dbg) print_rejected(r, c, crop.data(), rect.cw, rect.ch);
        continue;
      }
      int cls = 0;
      float probability = 0.0f;
      classify_glyph(net, canvas, &cls, &probability);
      if (g_dbg) print_glyph(r, c, cls, probability, canvas);
      if (cls >= 1 && cls <= 9 && probability >= kAcceptProbability) out[r * 9 + c] = cls;
    }
  }
  return true;
}

void grey_from_pixels(const uint8_t* pixels, uint64_t count, int bytes_per_pixel, uint8_t* grey) {
  const size_t bpp = static_cast<size_t>(bytes_per_pixel);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = pixels + i * bpp;
    if (bpp <= 2) grey[i] = p[0];  // grey, or grey plus alpha
    else grey[i] = static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2]) / 1000);
  }
}

}  // namespace ocr
