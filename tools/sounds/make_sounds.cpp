// Writes the game's two sounds, synthesised from a fixed seed, as 16-bit
// mono PCM WAVE files at 22.05 kHz:
//   tock.wav      a soft wooden tock of 60 ms: three damped modes of a small
//                 wooden bar, struck by a short burst of dull noise;
//   applause.wav  two seconds of applause: two dozen clappers, each with
//                 its own pace and hand colour (band-passed noise bursts)
//                 over the soft hiss of far ones, joining in the first
//                 quarter second and dropping out one by one, under a
//                 swell and a decay.
// Usage: make_sounds <output folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// Uniform in [0, 1) from the generator's raw output, the same on every
// standard library (the distributions of <random> are not).
class Noise {
 public:
  explicit Noise(uint32_t seed) : engine_(seed) {}
  double uniform() { return engine_() / 4294967296.0; }
  double between(double low, double high) { return low + (high - low) * uniform(); }
  double signedUnit() { return 2 * uniform() - 1; }

 private:
  std::mt19937 engine_;
};

// A band-pass biquad (constant peak gain), direct form I.
class BandPass {
 public:
  BandPass(double centreHz, double q) {
    const double w = 2 * kPi * centreHz / kRate;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    b0_ = alpha / a0;
    b2_ = -alpha / a0;
    a1_ = -2 * std::cos(w) / a0;
    a2_ = (1 - alpha) / a0;
  }
  double operator()(double x) {
    const double y = b0_ * x + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  double b0_, b2_, a1_, a2_;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Raised-cosine ramps at both ends, so a sound starts and stops at zero.
void fadeEnds(std::vector<double>& samples, double inSeconds, double outSeconds) {
  const int in = static_cast<int>(inSeconds * kRate);
  const int out = static_cast<int>(outSeconds * kRate);
  const int n = static_cast<int>(samples.size());
  for (int i = 0; i < in && i < n; ++i) samples[i] *= 0.5 - 0.5 * std::cos(kPi * i / in);
  for (int i = 0; i < out && i < n; ++i) samples[n - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * i / out);
}

void normalise(std::vector<double>& samples, double peak) {
  double loudest = 0;
  for (double s : samples) loudest = std::max(loudest, std::abs(s));
  if (loudest > 0)
    for (double& s : samples) s *= peak / loudest;
}

std::vector<double> tock() {
  struct Mode {
    double hz, amplitude, decaySeconds;
  };
  // The first three bending modes of a free bar (1 : 2.76 : 5.40), dull and short.
  const Mode modes[] = {{760, 1.0, 0.012}, {2097, 0.30, 0.005}, {4104, 0.08, 0.0025}};
  Noise noise(0x70C4);
  std::vector<double> samples(static_cast<size_t>(0.060 * kRate));
  double strike = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kRate;
    // The pitch sinks by a few per cent as the blow's energy leaves the wood.
    const double bend = 1 + 0.04 * std::exp(-t / 0.004);
    double s = 0;
    for (const Mode& m : modes) s += m.amplitude * std::exp(-t / m.decaySeconds) * std::sin(2 * kPi * m.hz * bend * t);
    // The strike: noise through a one-pole low pass, gone within 2 ms.
    strike += 0.25 * (noise.signedUnit() - strike);
    s += 0.6 * strike * std::exp(-t / 0.0007);
    samples[i] = s;
  }
  fadeEnds(samples, 0.0006, 0.008);
  normalise(samples, 0.5);
  return samples;
}

// The crowd's loudness over time: a swell over the first 0.3 s, a short
// hold, then a decay as hands tire.
double crowdLevel(double t) {
  const double swell = std::min(1.0, t / 0.3);
  const double rise = swell * swell * (3 - 2 * swell);
  return t < 0.55 ? rise : std::exp(-(t - 0.55) / 0.42);
}

std::vector<double> applause() {
  constexpr double kSeconds = 2.0;
  constexpr int kClappers = 24;
  Noise noise(0xA991A05E);
  std::vector<double> samples(static_cast<size_t>(kSeconds * kRate), 0.0);

  for (int c = 0; c < kClappers; ++c) {
    const double pace = noise.between(3.4, 5.2);            // claps per second
    const double joins = noise.between(0.0, 0.22);
    const double stops = noise.between(1.1, 1.95);
    const double loudness = noise.between(0.45, 1.0);
    const double centre = noise.between(900, 2600);         // cupped hands sound lower
    const double q = noise.between(0.7, 1.6);
    const double clapDecay = noise.between(0.004, 0.009);
    for (double at = joins; at < stops; at += (1 / pace) * noise.between(0.88, 1.12)) {
      BandPass colour(centre * noise.between(0.92, 1.08), q);
      const double amplitude = loudness * noise.between(0.75, 1.2);
      const size_t start = static_cast<size_t>(at * kRate);
      const size_t length = static_cast<size_t>(0.045 * kRate);
      for (size_t i = 0; i < length && start + i < samples.size(); ++i) {
        const double t = double(i) / kRate;
        const double attack = std::min(1.0, t / 0.0004);
        samples[start + i] += amplitude * attack * std::exp(-t / clapDecay) * colour(noise.signedUnit());
      }
    }
  }
  // Under the near claps, the far ones blur into a soft hiss.
  BandPass far(1500, 0.6);
  for (double& sample : samples) sample += 0.35 * far(noise.signedUnit());
  for (size_t i = 0; i < samples.size(); ++i) samples[i] *= crowdLevel(double(i) / kRate);

  // A little room: a few early reflections thicken the claps into a crowd.
  const struct {
    double seconds, gain;
  } reflections[] = {{0.011, 0.30}, {0.017, 0.22}, {0.029, 0.16}, {0.041, 0.10}};
  std::vector<double> room = samples;
  for (const auto& r : reflections) {
    const size_t delay = static_cast<size_t>(r.seconds * kRate);
    for (size_t i = delay; i < samples.size(); ++i) room[i] += r.gain * samples[i - delay];
  }
  fadeEnds(room, 0.005, 0.15);
  normalise(room, 0.7);
  return room;
}

void put(std::ofstream& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

bool writeWave(const std::string& path, const std::vector<double>& samples) {
  std::ofstream out(path, std::ios::binary);
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  out.write("RIFF", 4);
  put(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);            // format chunk size
  put(out, 1, 2);             // PCM
  put(out, 1, 2);             // mono
  put(out, kRate, 4);
  put(out, kRate * 2, 4);     // bytes per second
  put(out, 2, 2);             // bytes per frame
  put(out, 16, 2);            // bits per sample
  out.write("data", 4);
  put(out, dataBytes, 4);
  for (double s : samples) {
    const long value = std::lround(std::clamp(s, -1.0, 1.0) * 32767);
    put(out, static_cast<uint32_t>(static_cast<int16_t>(value)) & 0xFFFF, 2);
  }
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  if (!writeWave(folder + "/tock.wav", tock()) || !writeWave(folder + "/applause.wav", applause())) {
    std::fprintf(stderr, "make_sounds: cannot write into %s\n", folder.c_str());
    return 1;
  }
  return 0;
}
