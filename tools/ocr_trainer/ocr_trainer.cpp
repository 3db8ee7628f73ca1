// Trains the digit-recognition network and writes its tables as the source
// file native/ocr_weights.cpp.
//
// The examples are whole grids drawn from Debian's fonts (grid_render.h) in
// many sizes, weights, positions, turns, blurs and noise levels. Each grid is
// cut and each cell normalised by the engine's own recognition steps, so the
// network learns from exactly the glyphs recognition will hand it: digits
// 1-9 as their class, and as class 0 whatever an empty cell or a non-digit
// mark (grid-line remnants, letters, symbols, a zero) turns into. The
// network (576 -> 96 ReLU -> 10 softmax) is trained with Adam on the cross
// entropy. Everything is seeded and the gradient of a batch is summed in a
// fixed order, so a run reproduces the same tables.
//
//   ocr_trainer <output .cpp> [grids] [epochs]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "native/ocr.h"
#include "tools/ocr_trainer/grid_render.h"

namespace {

using ocr::kClasses;
using ocr::kGlyphPixels;
using ocr::kHiddenUnits;

constexpr uint64_t kSeed = 20240611;
constexpr int kThreads = 4;

// Training families: DejaVu, the URW base-35 set and GNU FreeFont. The
// recognition tests read grids in Liberation, which is never used here.
const char* const kTrainingFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/NimbusMonoPS-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf",
    "/usr/share/fonts/opentype/urw-base35/P052-Bold.otf",
    "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf",
    "/usr/share/fonts/opentype/urw-base35/URWBookman-Demi.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Book.otf",
    "/usr/share/fonts/opentype/urw-base35/URWGothic-Demi.otf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSansBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSerifBold.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMonoBold.ttf",
};
constexpr int kFontCount = sizeof(kTrainingFonts) / sizeof(kTrainingFonts[0]);

// Marks that are not digits but may be printed in a cell.
const char32_t kNonDigits[] = U"0AHKMNRWXYEFhkmnwx#*+%&@?";

struct Sample {
  std::array<uint8_t, kGlyphPixels> pixels;  // canvas x 255
  uint8_t label;
};

// A random print style: the ranges cover small phone photos to large scans.
ocr_render::GridStyle random_style(ocr_render::Rng& rng) {
  ocr_render::GridStyle s;
  s.side = static_cast<int>(rng.range(170, 900));
  const double scale = s.side / 400.0;
  s.margin = rng.uniform() < 0.5 ? 0.0 : rng.range(0, 0.03 * s.side);
  s.thin_line = std::max(0.6, rng.range(0.6, 2.2) * std::sqrt(scale));
  s.thick_line = s.thin_line * rng.range(1.0, 3.0);
  s.outer_line = s.thick_line * rng.range(1.0, 1.6);
  s.line_darkness = rng.uniform() < 0.1 ? rng.range(0.3, 0.7) : rng.range(0.8, 1.0);
  s.digit_height = rng.range(0.55, 1.0);
  s.jitter = rng.range(0.0, 0.09);
  s.max_rotation = rng.range(0.0, 5.0);
  s.embolden = rng.uniform() < 0.5 ? 0.0 : rng.range(-0.015, 0.05);
  s.width_scale = rng.range(0.85, 1.15);
  s.blur_sigma = rng.uniform() < 0.3 ? 0.0 : rng.range(0.3, 1.6) * std::max(1.0, std::sqrt(scale));
  s.noise_sigma = rng.range(0.0, 12.0);
  s.paper = static_cast<int>(rng.range(190, 256));
  s.ink = static_cast<int>(rng.range(0, 90));
  return s;
}

// Draws one grid and returns the glyphs recognition cuts from it.
std::vector<Sample> grid_samples(int grid_index, int* digit_cells, int* digits_lost) {
  ocr_render::Rng rng(kSeed ^ (0x51ED2701ull * static_cast<uint64_t>(grid_index + 1)));
  const ocr_render::Font font(kTrainingFonts[grid_index % kFontCount]);
  const ocr_render::GridStyle style = random_style(rng);
  std::array<uint32_t, 81> chars{};
  const double digit_share = rng.range(0.3, 0.7);
  for (uint32_t& ch : chars) {
    const double u = rng.uniform();
    if (u < digit_share) ch = '1' + rng.below(9);
    else if (u < digit_share + 0.06) ch = kNonDigits[rng.below(static_cast<int>(std::size(kNonDigits)) - 1)];
  }
  const std::vector<uint8_t> grey = ocr_render::render_grid(font, style, chars, rng);

  std::vector<Sample> samples;
  const int side = style.side;
  const ocr::GridBounds bounds = ocr::find_grid_bounds(grey.data(), side, side);
  for (int cell = 0; cell < 81; ++cell) {
    const bool digit = chars[cell] >= '1' && chars[cell] <= '9';
    *digit_cells += digit;
    const ocr::CellRect rect = ocr::cell_rect(bounds, side, side, cell / 9, cell % 9);
    if (rect.cw <= 5 || rect.ch <= 5) continue;
    std::vector<uint8_t> crop(static_cast<size_t>(rect.cw) * rect.ch);
    for (int y = 0; y < rect.ch; ++y)
      std::copy_n(grey.begin() + static_cast<size_t>(rect.y0 + y) * side + rect.x0, rect.cw,
                  crop.begin() + static_cast<size_t>(y) * rect.cw);
    float canvas[kGlyphPixels];
    if (ocr::cell_glyph(crop.data(), rect.cw, rect.ch, canvas) != ocr::CellOutcome::kGlyph) {
      *digits_lost += digit;
      continue;
    }
    Sample s;
    for (int i = 0; i < kGlyphPixels; ++i) s.pixels[i] = static_cast<uint8_t>(std::lround(canvas[i] * 255.0f));
    s.label = digit ? static_cast<uint8_t>(chars[cell] - '0') : 0;
    samples.push_back(s);
  }
  return samples;
}

struct Params {
  std::vector<float> w1 = std::vector<float>(kGlyphPixels * kHiddenUnits), b1 = std::vector<float>(kHiddenUnits);
  std::vector<float> w2 = std::vector<float>(kHiddenUnits * kClasses), b2 = std::vector<float>(kClasses);
  void zero() {
    for (auto* v : {&w1, &b1, &w2, &b2}) std::fill(v->begin(), v->end(), 0.0f);
  }
  std::array<std::vector<float>*, 4> tables() { return {&w1, &b1, &w2, &b2}; }
};

// Forward pass; returns the hidden activations and class probabilities.
void forward(const Params& p, const float* x, float* hidden, float* prob) {
  for (int j = 0; j < kHiddenUnits; ++j) hidden[j] = p.b1[j];
  for (int i = 0; i < kGlyphPixels; ++i) {
    if (x[i] == 0.0f) continue;
    const float* w = &p.w1[i * kHiddenUnits];
    for (int j = 0; j < kHiddenUnits; ++j) hidden[j] += x[i] * w[j];
  }
  for (int j = 0; j < kHiddenUnits; ++j) hidden[j] = std::max(0.0f, hidden[j]);
  float top = -1e30f;
  for (int k = 0; k < kClasses; ++k) {
    float z = p.b2[k];
    for (int j = 0; j < kHiddenUnits; ++j) z += hidden[j] * p.w2[j * kClasses + k];
    prob[k] = z;
    top = std::max(top, z);
  }
  float sum = 0.0f;
  for (int k = 0; k < kClasses; ++k) sum += prob[k] = std::exp(prob[k] - top);
  for (int k = 0; k < kClasses; ++k) prob[k] /= sum;
}

// Adds the cross-entropy gradient of one sample to g; returns its loss.
float backward(const Params& p, const Sample& s, Params& g) {
  float x[kGlyphPixels], hidden[kHiddenUnits], prob[kClasses];
  for (int i = 0; i < kGlyphPixels; ++i) x[i] = s.pixels[i] / 255.0f;
  forward(p, x, hidden, prob);
  float dz[kClasses];
  for (int k = 0; k < kClasses; ++k) dz[k] = prob[k] - (k == s.label ? 1.0f : 0.0f);
  float dh[kHiddenUnits];
  for (int j = 0; j < kHiddenUnits; ++j) {
    float acc = 0.0f;
    for (int k = 0; k < kClasses; ++k) {
      acc += dz[k] * p.w2[j * kClasses + k];
      g.w2[j * kClasses + k] += dz[k] * hidden[j];
    }
    dh[j] = hidden[j] > 0.0f ? acc : 0.0f;
  }
  for (int k = 0; k < kClasses; ++k) g.b2[k] += dz[k];
  for (int j = 0; j < kHiddenUnits; ++j) g.b1[j] += dh[j];
  for (int i = 0; i < kGlyphPixels; ++i) {
    if (x[i] == 0.0f) continue;
    float* gw = &g.w1[i * kHiddenUnits];
    for (int j = 0; j < kHiddenUnits; ++j) gw[j] += x[i] * dh[j];
  }
  return -std::log(std::max(prob[s.label], 1e-12f));
}

struct Score {
  int digits = 0, digits_right = 0, empties = 0, empties_as_digit = 0;
};

// Scores like recognition decides: a digit counts only when the class wins
// with the acceptance probability.
Score evaluate(const Params& p, const std::vector<Sample>& set) {
  Score sc;
  for (const Sample& s : set) {
    float x[kGlyphPixels], hidden[kHiddenUnits], prob[kClasses];
    for (int i = 0; i < kGlyphPixels; ++i) x[i] = s.pixels[i] / 255.0f;
    forward(p, x, hidden, prob);
    int best = 0;
    for (int k = 1; k < kClasses; ++k)
      if (prob[k] > prob[best]) best = k;
    const int read = (best >= 1 && prob[best] >= ocr::kAcceptProbability) ? best : 0;
    if (s.label != 0) {
      ++sc.digits;
      sc.digits_right += read == s.label;
    } else {
      ++sc.empties;
      sc.empties_as_digit += read != 0;
    }
  }
  return sc;
}

void write_table(FILE* f, const char* decl, const std::vector<float>& v, int columns) {
  std::fprintf(f, "%s = {", decl);
  const int rows = static_cast<int>(v.size()) / columns;
  for (int r = 0; r < rows; ++r) {
    std::fprintf(f, columns > 1 && rows > 1 ? "\n    {" : "\n    ");
    for (int c = 0; c < columns; ++c) std::fprintf(f, "%s%.9g", c ? ", " : "", v[r * columns + c]);
    std::fprintf(f, columns > 1 && rows > 1 ? "}," : ",");
  }
  std::fprintf(f, "\n};\n");
}

bool write_weights(const std::string& path, const Params& p, int grids, int epochs, int samples) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return false;
  std::fprintf(f,
               "// Generated by tools/ocr_trainer (%d grids, %d glyphs, %d epochs, seed %llu); do not edit.\n"
               "// The digit network's trained tables: 576 canvas pixels -> 96 hidden units -> 10 classes.\n"
               "#include \"native/ocr.h\"\n\nnamespace ocr {\n\n",
               grids, samples, epochs, static_cast<unsigned long long>(kSeed));
  write_table(f, "const float kOcrW1[kGlyphPixels][kHiddenUnits]", p.w1, kHiddenUnits);
  write_table(f, "\nconst float kOcrB1[kHiddenUnits]", p.b1, 1);
  write_table(f, "\nconst float kOcrW2[kHiddenUnits][kClasses]", p.w2, kClasses);
  write_table(f, "\nconst float kOcrB2[kClasses]", p.b2, 1);
  std::fprintf(f, "\n}  // namespace ocr\n");
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: ocr_trainer <output .cpp> [grids] [epochs]\n");
    return 2;
  }
  const std::string out_path = argv[1];
  const int grids = argc > 2 ? std::atoi(argv[2]) : 3600;
  const int epochs = argc > 3 ? std::atoi(argv[3]) : 16;
  for (const char* path : kTrainingFonts)
    if (!ocr_render::Font(path).ok()) {
      std::fprintf(stderr, "missing font %s\n", path);
      return 1;
    }

  // Examples, drawn in parallel but kept in grid order.
  std::vector<std::vector<Sample>> per_grid(grids);
  std::vector<int> digit_cells(kThreads, 0), digits_lost(kThreads, 0);
  {
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
      workers.emplace_back([&, t] {
        for (int g = t; g < grids; g += kThreads) per_grid[g] = grid_samples(g, &digit_cells[t], &digits_lost[t]);
      });
    for (auto& w : workers) w.join();
  }
  // Every twentieth grid is held out to watch for over-fitting.
  std::vector<Sample> train, held_out;
  for (int g = 0; g < grids; ++g)
    for (const Sample& s : per_grid[g]) (g % 20 == 19 ? held_out : train).push_back(s);
  per_grid.clear();
  int cells = 0, lost = 0;
  for (int t = 0; t < kThreads; ++t) cells += digit_cells[t], lost += digits_lost[t];
  int class_count[kClasses] = {};
  for (const Sample& s : train) ++class_count[s.label];
  std::printf("%d grids: %zu training and %zu held-out glyphs; %d of %d digit cells rejected before the network\n",
              grids, train.size(), held_out.size(), lost, cells);
  std::printf("training glyphs per class:");
  for (int k = 0; k < kClasses; ++k) std::printf(" %d", class_count[k]);
  std::printf("\n");

  ocr_render::Rng rng(kSeed);
  Params p;
  const float scale1 = std::sqrt(2.0f / kGlyphPixels), scale2 = std::sqrt(2.0f / kHiddenUnits);
  for (float& w : p.w1) w = static_cast<float>(rng.normal()) * scale1;
  for (float& w : p.w2) w = static_cast<float>(rng.normal()) * scale2;

  // Adam, with the learning rate lowered over the last epochs.
  Params m, v;
  m.zero();
  v.zero();
  constexpr int kBatch = 256;
  const float beta1 = 0.9f, beta2 = 0.999f, eps = 1e-8f;
  std::vector<Params> grads(kThreads);
  std::vector<float> losses(kThreads);
  std::vector<int> order(train.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  long step = 0;
  for (int epoch = 0; epoch < epochs; ++epoch) {
    for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[rng.next() % i]);
    const float lr = 2e-3f * (epoch < epochs / 2 ? 1.0f : std::pow(0.6f, static_cast<float>(epoch - epochs / 2 + 1)));
    double epoch_loss = 0.0;
    for (size_t start = 0; start < order.size(); start += kBatch) {
      const size_t end = std::min(order.size(), start + kBatch);
      std::vector<std::thread> workers;
      for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
          grads[t].zero();
          losses[t] = 0.0f;
          for (size_t i = start + t; i < end; i += kThreads) losses[t] += backward(p, train[order[i]], grads[t]);
        });
      for (auto& w : workers) w.join();
      ++step;
      const float inv = 1.0f / static_cast<float>(end - start);
      const float c1 = 1.0f - std::pow(beta1, static_cast<float>(step)), c2 = 1.0f - std::pow(beta2, static_cast<float>(step));
      auto pt = p.tables(), mt = m.tables(), vt = v.tables();
      for (int table = 0; table < 4; ++table) {
        std::vector<float>& w = *pt[table];
        for (size_t i = 0; i < w.size(); ++i) {
          float gsum = 0.0f;
          for (int t = 0; t < kThreads; ++t) gsum += (*grads[t].tables()[table])[i];
          const float gi = gsum * inv;
          float& mi = (*mt[table])[i];
          float& vi = (*vt[table])[i];
          mi = beta1 * mi + (1.0f - beta1) * gi;
          vi = beta2 * vi + (1.0f - beta2) * gi * gi;
          w[i] -= lr * (mi / c1) / (std::sqrt(vi / c2) + eps);
        }
      }
      for (int t = 0; t < kThreads; ++t) epoch_loss += losses[t];
    }
    const Score sc = evaluate(p, held_out);
    std::printf("epoch %2d  loss %.4f  held-out digits %d/%d read (%.2f %%), non-digit glyphs read as a digit %d/%d\n",
                epoch + 1, epoch_loss / train.size(), sc.digits_right, sc.digits, 100.0 * sc.digits_right / sc.digits,
                sc.empties_as_digit, sc.empties);
    std::fflush(stdout);
  }

  if (!write_weights(out_path, p, grids, epochs, static_cast<int>(train.size()))) {
    std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
    return 1;
  }
  std::printf("wrote %s\n", out_path.c_str());
  return 0;
}
