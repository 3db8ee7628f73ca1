// Time to read a grey picture of a grid, at the sizes of a small screenshot,
// a phone photo crop and a full-page scan. The picture has grid lines and
// about half the cells filled with block digits drawn from a 5 x 7 bitmap,
// so every stage (bounds, crops, blobs, network) does its usual work.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "native/sudoku.h"

namespace {

// Rows of the 5 x 7 bitmaps of 1-9, top bit is the leftmost column.
constexpr uint8_t kDigitBitmaps[9][7] = {
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}, {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}, {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}, {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

std::vector<uint8_t> block_digit_grid(int side) {
  std::vector<uint8_t> grey(static_cast<size_t>(side) * side, 240);
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1 && y < side; ++y)
      for (int x = x0; x < x1 && x < side; ++x) grey[static_cast<size_t>(y) * side + x] = 20;
  };
  const double pitch = side / 9.0;
  const int thin = side / 300 + 1;
  for (int k = 0; k <= 9; ++k) {
    const int w = k % 3 == 0 ? 3 * thin : thin;
    const int p = k == 9 ? side - w : static_cast<int>(k * pitch) - (k == 0 ? 0 : w / 2);
    fill(p, 0, p + w, side);
    fill(0, p, side, p + w);
  }
  const int dot = static_cast<int>(pitch * 0.6 / 7.0) + 1;
  for (int cell = 0; cell < 81; ++cell) {
    if ((cell * 7) % 9 >= 5) continue;
    const int digit = cell % 9;
    const int x0 = static_cast<int>((cell % 9 + 0.5) * pitch) - 5 * dot / 2;
    const int y0 = static_cast<int>((cell / 9 + 0.5) * pitch) - 7 * dot / 2;
    for (int r = 0; r < 7; ++r)
      for (int c = 0; c < 5; ++c)
        if (kDigitBitmaps[digit][r] & (0x10 >> c)) fill(x0 + c * dot, y0 + r * dot, x0 + (c + 1) * dot, y0 + (r + 1) * dot);
  }
  return grey;
}

void BM_OcrRecognizeGrey(benchmark::State& state) {
  const int side = static_cast<int>(state.range(0));
  const std::vector<uint8_t> grey = block_digit_grid(side);
  std::array<int32_t, 81> out{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(sudoku_ocr_recognize(grey.data(), side, side, 1, out.data()));
    benchmark::ClobberMemory();
  }
  int read = 0;
  for (int v : out) read += v != 0;
  state.counters["cells_read"] = read;
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(side) * side * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OcrRecognizeGrey)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
