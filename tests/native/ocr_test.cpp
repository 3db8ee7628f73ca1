/*
 * Tests the digit reader stage by stage on 8-bit grey buffers, one byte per pixel: finding the
 * grid bounds from its outer lines, cutting inset cell rectangles, turning a cell crop into a 24 ×
 * 24 glyph canvas or rejecting it, picking a class from the network's softmax, and converting 1-
 * to 4-byte pixels to grey. Rendered printed grids then go through the boundary entry, which must
 * read nearly every digit and leave empty cells at 0. Debug pictures are checked in a child
 * process, because the flag is read once at load.
 */
#include "native/ocr.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "native/sudoku.h"
#include "tests/support/test_support.h"
#include "tools/ocr_trainer/grid_render.h"

namespace {

using kivara::test::kSquareSolution;

// A white picture with dark rectangles painted on it.
struct Picture {
  int w, h;
  // Row-major: the pixel at (x, y) is px[y × w + x], and 255 is white paper.
  std::vector<uint8_t> px;
  Picture(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height, 255) {}
  Picture& rect(int x0, int y0, int x1, int y1, uint8_t v = 0) {  // inclusive corners
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) px[static_cast<size_t>(y) * w + x] = v;
    return *this;
  }
  // Paints four bands of the given thickness around the square lo..hi; e.g. frame(20, 279, 3, 0)
  // blackens rows 20–22 and 277–279 and columns 20–22 and 277–279 across that span.
  Picture& frame(int lo, int hi, int thickness, uint8_t v) {
    rect(lo, lo, hi, lo + thickness - 1, v).rect(lo, hi - thickness + 1, hi, hi, v);
    return rect(lo, lo, lo + thickness - 1, hi, v).rect(hi - thickness + 1, lo, hi, hi, v);
  }
};

std::array<int32_t, 81> recognize(const Picture& p) {
  std::array<int32_t, 81> out;
  // Pre-filled with -1, so a cell the recogniser leaves unwritten cannot pass as a 0 read.
  out.fill(-1);
  EXPECT_TRUE(ocr::ocr_recognize(p.px.data(), p.w, p.h, out.data()));
  return out;
}

TEST(OcrRecognize, TooSmallOrNullFailsWithZeroedOutput) {
  struct Case { int w, h; bool null_pixels; };
  // A side of 26 fails in either direction, and null pixels fail even at 27 × 27; on failure every
  // output cell must be zeroed over the 7s written first.
  const Case kCases[] = {{26, 100, false}, {100, 26, false}, {27, 27, true}};
  for (const Case& c : kCases) {
    Picture p(c.w, c.h);
    std::array<int32_t, 81> out;
    out.fill(7);
    EXPECT_FALSE(ocr::ocr_recognize(c.null_pixels ? nullptr : p.px.data(), c.w, c.h, out.data())) << c.w << "x" << c.h;
    for (int v : out) EXPECT_EQ(v, 0);
  }
}

TEST(OcrRecognize, BlankImageReadsNothing) {
  for (int v : recognize(Picture(300, 300))) EXPECT_EQ(v, 0);
}

TEST(OcrGridBounds, OuterLinesOrWholeImage) {
  struct Case { const char* what; Picture picture; ocr::GridBounds want; };
  // GridBounds is top, bottom, left, right, as the 120 × 90 case shows: rows 0–89, columns 0–119.
  // Only the dark frame is taken as the grid; a faint frame (grey 150) or one spanning 91 pixels
  // of 300, under a third, falls back to the whole image.
  const Case kCases[] = {
      {"dark outer lines", Picture(300, 300).frame(20, 279, 3, 0), {20, 279, 20, 279}},
      {"faint outer lines", Picture(300, 300).frame(20, 279, 3, 150), {0, 299, 0, 299}},
      {"frame narrower than a third", Picture(300, 300).frame(100, 190, 3, 0), {0, 299, 0, 299}},
      {"no lines", Picture(120, 90), {0, 89, 0, 119}},
  };
  for (const Case& c : kCases) {
    const ocr::GridBounds b = ocr::find_grid_bounds(c.picture.px.data(), c.picture.w, c.picture.h);
    EXPECT_EQ(b.top, c.want.top) << c.what;
    EXPECT_EQ(b.bottom, c.want.bottom) << c.what;
    EXPECT_EQ(b.left, c.want.left) << c.what;
    EXPECT_EQ(b.right, c.want.right) << c.what;
  }
}

// Each cell is 270 / 9 = 30 pixels; with the inset, cell (8, 4) starts at y 8 × 30 + 2 = 242 and x
// 4 × 30 + 2 = 122, and ends at 242 + 26 = 268.
TEST(OcrCellRect, InsetAndClamped) {
  // 270 pixels a side: 30-pixel cells, inset 2 on each side.
  const ocr::GridBounds whole{0, 269, 0, 269};
  const ocr::CellRect first = ocr::cell_rect(whole, 270, 270, 0, 0);
  EXPECT_EQ(first.x0, 2);
  EXPECT_EQ(first.y0, 2);
  EXPECT_EQ(first.cw, 26);
  EXPECT_EQ(first.ch, 26);
  const ocr::CellRect last = ocr::cell_rect(whole, 270, 270, 8, 4);
  EXPECT_EQ(last.y0, 242);
  EXPECT_EQ(last.x0, 122);
  EXPECT_EQ(last.y0 + last.ch, 268);
}

TEST(OcrCellGlyph, RejectionRules) {
  struct Case { const char* what; Picture crop; ocr::CellOutcome want; };
  // A 2 × 2 speck (4 pixels) is rejected but a 3 × 2 blob (6 pixels) passes in a 20 × 20 crop; a 7
  // × 7 speck is 49 of 10000 pixels, 0.49 %; a 21 × 3 dash is rejected while a 31 × 13 bar passes;
  // a crop 5 pixels wide is too small rather than rejected.
  const Case kCases[] = {
      {"blank cell", Picture(40, 40), ocr::CellOutcome::kRejected},
      {"full-height vertical line alone", Picture(40, 40).rect(18, 0, 20, 39), ocr::CellOutcome::kGlyph},
      {"short flat dash", Picture(40, 40).rect(10, 19, 30, 21), ocr::CellOutcome::kRejected},
      {"speck of 4 pixels in a small cell", Picture(20, 20).rect(9, 9, 10, 10), ocr::CellOutcome::kRejected},
      {"blob of 6 pixels in a small cell", Picture(20, 20).rect(9, 9, 11, 10), ocr::CellOutcome::kGlyph},
      {"speck below 0.6 % of a large cell", Picture(100, 100).rect(50, 50, 56, 56), ocr::CellOutcome::kRejected},
      {"wide but tall bar", Picture(40, 40).rect(5, 10, 35, 22), ocr::CellOutcome::kGlyph},
      {"grey ink too close to the paper", Picture(40, 40).rect(10, 5, 20, 35, 215), ocr::CellOutcome::kRejected},
      {"crop 5 pixels wide", Picture(5, 40).rect(1, 5, 3, 35), ocr::CellOutcome::kTooSmall},
  };
  for (const Case& c : kCases) {
    float canvas[ocr::kGlyphPixels];
    EXPECT_EQ(ocr::cell_glyph(c.crop.px.data(), c.crop.w, c.crop.h, canvas), c.want) << c.what;
  }
}

// The canvas of a solid w x h block: the longer side scaled to 20, centred.
std::vector<float> solid_canvas(int bw, int bh) {
  // The block's top-left is at (10, 5); the canvas is pre-filled with -1, so any element the call
  // leaves unwritten fails the exact comparisons.
  Picture crop(40, 40);
  crop.rect(10, 5, 10 + bw - 1, 5 + bh - 1);
  std::vector<float> canvas(ocr::kGlyphPixels, -1.0f);
  EXPECT_EQ(ocr::cell_glyph(crop.px.data(), crop.w, crop.h, canvas.data()), ocr::CellOutcome::kGlyph);
  return canvas;
}

TEST(OcrCellGlyph, NormalisesLongerSideToTwentyCentred) {
  // 10 x 30: scale 2/3 gives 7 x 20 at column (24 - 7) / 2 = 8, row 2.
  const std::vector<float> canvas = solid_canvas(10, 30);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      // Inside the 7 × 20 box every value must be exactly 1 and outside it exactly 0.
      const bool inside = y >= 2 && y < 22 && x >= 8 && x < 15;
      EXPECT_FLOAT_EQ(canvas[y * 24 + x], inside ? 1.0f : 0.0f) << x << "," << y;
    }
}

TEST(OcrCellGlyph, PrefersBlobOverLargerLineRemnantAndMasksOthers) {
  // A larger full-height line at the left edge and a separate speck beside
  // the block are both left out: the canvas is the block's alone.
  Picture crop(40, 40);
  // The line is 8 × 40 = 320 pixels and the block 10 × 30 = 300, so the block is kept even though
  // it is smaller; both canvases must equal the lone block's.
  crop.rect(0, 0, 7, 39).rect(10, 5, 19, 34);  // 320 line pixels, 300 block pixels
  Picture with_others = crop;
  with_others.rect(22, 5, 23, 6);  // a separate speck beside the block
  float alone[ocr::kGlyphPixels], mixed[ocr::kGlyphPixels];
  const std::vector<float> block = solid_canvas(10, 30);
  ASSERT_EQ(ocr::cell_glyph(crop.px.data(), 40, 40, alone), ocr::CellOutcome::kGlyph);
  ASSERT_EQ(ocr::cell_glyph(with_others.px.data(), 40, 40, mixed), ocr::CellOutcome::kGlyph);
  for (int i = 0; i < ocr::kGlyphPixels; ++i) {
    EXPECT_FLOAT_EQ(alone[i], block[i]) << i;
    EXPECT_FLOAT_EQ(mixed[i], block[i]) << i;
  }
}

TEST(OcrClassify, SoftmaxWinnerAndTies) {
  // A network that ignores its input: the output biases alone decide.
  static const float kZeroW1[ocr::kGlyphPixels][ocr::kHiddenUnits] = {};
  static const float kZeroB1[ocr::kHiddenUnits] = {};
  static const float kZeroW2[ocr::kHiddenUnits][ocr::kClasses] = {};
  const float canvas[ocr::kGlyphPixels] = {};
  struct Case { std::array<float, 10> b2; int cls; float probability; };
  // With zero weights the logits are just b2. Ten equal logits give 1/10 each; for the 7–8 tie,
  // e^5 / (2e^5 + 8) ≈ 148.41 / 304.83 ≈ 0.4869, and the lower index wins; a logit of 1000, whose
  // exponential is beyond float range, must still give probability 1.
  const Case kCases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0.1f},              // all tied: the first class
      {{0, 0, 0, 0, 0, 0, 0, 5, 5, 0}, 7, 0.4869f},           // tie between 7 and 8
      {{0, 0, 0, 1000, 0, 0, 0, 0, 0, 0}, 3, 1.0f},           // large logits stay finite
  };
  for (const Case& c : kCases) {
    const ocr::Network net{kZeroW1, kZeroB1, kZeroW2, c.b2.data()};
    int cls = -1;
    float probability = -1.0f;
    ocr::classify_glyph(net, canvas, &cls, &probability);
    EXPECT_EQ(cls, c.cls);
    EXPECT_NEAR(probability, c.probability, 1e-3f);
  }
}

// ---- Printed grids ----

const char* const kLiberation = "/usr/share/fonts/truetype/liberation2/";

// Clues at the cells where (row * 5 + col * 3) % 7 < 4: about half the grid,
// every digit several times, the solution's digits.
std::array<uint32_t, 81> clue_chars() {
  // Cell 0 (r0c0) gives 0 and cell 1 (r0c1) gives 3, so both hold clues; cell 2 gives 6 and cell 9
  // (r1c0) gives 5, so both stay empty. Clue entries hold ASCII digit characters, and 0 marks an
  // empty cell.
  std::array<uint32_t, 81> chars{};
  for (int i = 0; i < 81; ++i)
    if (((i / 9) * 5 + (i % 9) * 3) % 7 < 4) chars[i] = '0' + kSquareSolution[i];
  return chars;
}

ocr_render::GridStyle printed_style(int side) {
  ocr_render::GridStyle s;
  s.side = side;
  const double scale = side / 400.0;
  s.margin = 0.01 * side;
  s.thin_line = std::max(1.0, 1.2 * scale);
  s.thick_line = 3.0 * s.thin_line;
  s.outer_line = 3.0 * s.thin_line;
  s.digit_height = 0.8;
  s.jitter = 0.04;
  s.max_rotation = 1.5;
  s.blur_sigma = 0.7 * std::max(1.0, scale);
  s.noise_sigma = 5.0;
  return s;
}

std::vector<uint8_t> render(const std::string& font_file, int side, uint64_t seed) {
  const ocr_render::Font font(kLiberation + font_file);
  // A missing font records a failure and returns an empty buffer, which every caller asserts
  // against before reading it.
  if (!font.ok()) {
    ADD_FAILURE() << "font missing (install fonts-liberation2): " << font_file;
    return {};
  }
  ocr_render::Rng rng(seed);
  return ocr_render::render_grid(font, printed_style(side), clue_chars(), rng);
}

TEST(OcrPrintedGrids, ReadsUnseenFontsAtThreeSizes) {
  const char* const kFonts[] = {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                "LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                                "LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf"};
  const int kSides[] = {270, 480, 900};
  const std::array<uint32_t, 81> chars = clue_chars();
  int digits = 0, right = 0, empty_read = 0;
  // Six fonts at three sizes make 18 grids, each drawn with its own seed, 1 to 18.
  uint64_t seed = 1;
  for (const char* font : kFonts)
    for (int side : kSides) {
      const std::vector<uint8_t> grey = render(font, side, seed++);
      ASSERT_FALSE(grey.empty());
      std::array<int32_t, 81> out{};
      ASSERT_EQ(sudoku_ocr_recognize(grey.data(), side, side, 1, out.data()), 1);
      for (int i = 0; i < 81; ++i) {
        if (chars[i] == 0) {
          empty_read += out[i] != 0;
          EXPECT_EQ(out[i], 0) << font << " " << side << " empty cell " << i;
          continue;
        }
        ++digits;
        right += out[i] == static_cast<int>(chars[i] - '0');
        // Misreads are printed but do not fail here; only the totals below decide.
        if (out[i] != static_cast<int>(chars[i] - '0'))
          std::printf("%s %d: cell %d read %d for %c\n", font, side, i, out[i], chars[i]);
      }
    }
  std::printf("printed grids: %d of %d digits read, %d empty cells read as a digit\n", right, digits, empty_read);
  // right × 100 ≥ digits × 99 checks for at least 99 % in integer arithmetic, with no division;
  // any empty cell read as a digit fails.
  EXPECT_GE(right * 100, digits * 99) << right << " of " << digits;
  EXPECT_EQ(empty_read, 0);
}

// ---- The boundary entry ----

TEST(OcrBoundary, PixelSizesGiveTheSameDigits) {
  const int side = 360;
  const std::vector<uint8_t> grey = render("LiberationSans-Regular.ttf", side, 99);
  ASSERT_FALSE(grey.empty());
  std::array<int32_t, 81> want{};
  // The 1-byte read is the reference that every other pixel size must match exactly.
  ASSERT_EQ(sudoku_ocr_recognize(grey.data(), side, side, 1, want.data()), 1);
  int read = 0;
  for (int v : want) read += v != 0;
  EXPECT_GT(read, 30);
  for (int bpp = 2; bpp <= 4; ++bpp) {
    // Grey plus alpha, RGB and RGBA with equal channels (their luminance is
    // the grey value); the alpha byte is noise that must not matter.
    std::vector<uint8_t> pixels(grey.size() * bpp);
    for (size_t i = 0; i < grey.size(); ++i) {
      for (int b = 0; b < bpp; ++b) pixels[i * bpp + b] = grey[i];
      // The last byte of 2- and 4-byte pixels takes i × 37 cut to 8 bits, a value that changes
      // from pixel to pixel, while 3-byte pixels have no alpha.
      if (bpp != 3) pixels[i * bpp + bpp - 1] = static_cast<uint8_t>(i * 37);
    }
    std::array<int32_t, 81> out{};
    EXPECT_EQ(sudoku_ocr_recognize(pixels.data(), side, side, bpp, out.data()), 1) << bpp;
    EXPECT_EQ(out, want) << bpp << " bytes per pixel";
  }
}

TEST(OcrGrey, ConversionPerPixelSize) {
  struct Case { int bpp; std::array<uint8_t, 4> pixel; int want; };
  // The expected values fit grey ≈ 0.299 R + 0.587 G + 0.114 B with the fraction dropped: pure red
  // gives 76.2, pure green 149.7 and pure blue 29.1, and (10, 20, 30) gives 2.99 + 11.74 + 3.42 ≈
  // 18.15; the alpha byte has no effect.
  const Case kCases[] = {
      {1, {77, 0, 0, 0}, 77},       {2, {77, 200, 0, 0}, 77},     // grey; grey plus alpha
      {3, {255, 0, 0, 0}, 76},      {3, {0, 255, 0, 0}, 149},     {3, {0, 0, 255, 0}, 29},
      {3, {255, 255, 255, 0}, 255}, {4, {10, 20, 30, 0}, 18},     {4, {10, 20, 30, 255}, 18},
  };
  for (const Case& c : kCases) {
    // Two pixels, so the second one is read at its own offset.
    uint8_t pixels[8] = {};
    for (int b = 0; b < c.bpp; ++b) pixels[b] = pixels[c.bpp + b] = c.pixel[b];
    // Pre-filled with 1, so a pixel the conversion skips shows up.
    uint8_t grey[2] = {1, 1};
    ocr::grey_from_pixels(pixels, 2, c.bpp, grey);
    EXPECT_EQ(grey[0], c.want) << "bpp " << c.bpp;
    EXPECT_EQ(grey[1], c.want) << "bpp " << c.bpp;
  }
}

TEST(OcrBoundary, RejectedArgumentsLeaveOutputUntouched) {
  struct Case { int w, h, bpp; bool null_pixels; };
  // Bytes per pixel of 0, 5 or -1, a side of 26, and null pixels or a null output must all return
  // 0. Unlike ocr_recognize, this entry leaves the output's 7s untouched.
  const Case kCases[] = {{100, 100, 0, false}, {100, 100, 5, false}, {100, 100, -1, false},
                         {26, 100, 1, false},  {100, 26, 4, false},  {100, 100, 1, true}};
  const std::vector<uint8_t> pixels(100 * 100 * 4, 255);
  for (const Case& c : kCases) {
    std::array<int32_t, 81> out;
    out.fill(7);
    EXPECT_EQ(sudoku_ocr_recognize(c.null_pixels ? nullptr : pixels.data(), c.w, c.h, c.bpp, out.data()), 0)
        << c.w << "x" << c.h << " bpp " << c.bpp;
    for (int v : out) EXPECT_EQ(v, 7);
  }
  EXPECT_EQ(sudoku_ocr_recognize(pixels.data(), 100, 100, 1, nullptr), 0);
}

// ---- Debug pictures ----

// A framed 270-pixel grid with a block in cell r4 c4 and a speck in r1 c1.
Picture debug_picture() {
  Picture p(270, 270);
  // The 3-pixel frame covers the whole image. With 30-pixel cells, the 11 × 21 block at x 130–140,
  // y 125–145 lies in r4c4, and the 2 × 2 speck at 40–41 lies in r1c1.
  return p.frame(0, 269, 3, 0).rect(130, 125, 140, 145).rect(40, 40, 41, 41);
}

TEST(OcrDebug, SilentWithoutTheVariable) {
  if (std::getenv("OCR_DEBUG") != nullptr) GTEST_SKIP() << "OCR_DEBUG is set for this run";
  testing::internal::CaptureStdout();
  recognize(debug_picture());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Run only as a child of the test below, with OCR_DEBUG set.
TEST(OcrDebug, DISABLED_ChildPrintsPictures) { recognize(debug_picture()); }

TEST(OcrDebug, PicturesOnStandardOutputWhenSet) {
  // The flag is read once at load, so a fresh process of this test binary
  // runs the recognition with the variable set.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // `OCR_DEBUG=` gives the variable an empty value, which getenv still reports as set; the path is
  // quoted for the shell, and the filter runs only the disabled child test.
  const std::string command = std::string("OCR_DEBUG= '") + self +
                              "' --gtest_also_run_disabled_tests --gtest_filter=OcrDebug.DISABLED_ChildPrintsPictures";
  FILE* child = popen(command.c_str(), "r");
  ASSERT_NE(child, nullptr);
  std::string output;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, child)) > 0;) output.append(buffer, n);
  // A zero status means the child ran and its test passed.
  EXPECT_EQ(pclose(child), 0);

  const size_t glyph = output.find("\ncell r4 c4 -> ");
  ASSERT_NE(glyph, std::string::npos) << output;
  EXPECT_NE(output.find(" (conf ", glyph), std::string::npos);
  // 24 canvas rows of 24 characters follow the line of the verdict.
  size_t line = output.find('\n', glyph + 1) + 1;
  for (int row = 0; row < 24; ++row) {
    const size_t end = output.find('\n', line);
    ASSERT_NE(end, std::string::npos);
    const std::string text = output.substr(line, end - line);
    EXPECT_EQ(text.size(), 24u) << row;
    EXPECT_EQ(text.find_first_not_of("#. "), std::string::npos) << text;
    line = end + 1;
  }
  // The speck's cell: 26 x 26 pixels, one picture row per crop row.
  const std::string rejected = "\ncell r1 c1 -> REJECTED (raw 26x26):\n";
  const size_t at = output.find(rejected);
  ASSERT_NE(at, std::string::npos) << output;
  size_t rows = 0;
  // The count stops at 27, so one extra row of the same shape would still make the expectation of
  // exactly 26 fail.
  for (size_t pos = at + rejected.size(); rows < 27 && pos < output.size(); ++rows) {
    const size_t end = output.find('\n', pos);
    if (end == std::string::npos || end - pos != 26 || output.substr(pos, 26).find_first_not_of("# ") != std::string::npos)
      break;
    pos = end + 1;
  }
  EXPECT_EQ(rows, 26u);
}

}  // namespace
