// The C boundary of digit recognition: checks the arguments, turns the
// pixels into a grey image of their own (released on every path) and reads
// the grid from it.
#include <cstdint>
#include <new>
#include <vector>

#include "native/ocr.h"
#include "native/sudoku.h"

extern "C" int32_t sudoku_ocr_recognize(const uint8_t* pixels, int32_t width, int32_t height, int32_t bytes_per_pixel,
                                        int32_t out[81]) {
  if (bytes_per_pixel < 1 || bytes_per_pixel > 4) return 0;
  if (width < ocr::kMinSide || height < ocr::kMinSide || pixels == nullptr || out == nullptr) return 0;
  // Sizes in 64 bits: width x height x 4 overflows 32 bits from 23171 a side.
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  std::vector<uint8_t> grey;
  try {
    grey.resize(count);
  } catch (const std::bad_alloc&) {
    return 0;  // an image too large to copy is not read; out stays as it was
  }
  ocr::grey_from_pixels(pixels, count, bytes_per_pixel, grey.data());
  return ocr::ocr_recognize(grey.data(), width, height, out) ? 1 : 0;
}
