// The two committed sounds, read as the players read them (from the
// compiled-in assets): 16-bit mono PCM, their lengths, a level that is
// heard but never clipped, and quiet ends so that they start and stop
// without a click.
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Wave {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  std::vector<int16_t> samples;
  double seconds() const { return sampleRate ? double(samples.size()) / sampleRate : 0; }
};

uint32_t _le(const QByteArray& bytes, int at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// The chunks of a RIFF WAVE file: "fmt " and "data".
Wave readWave(const QString& path) {
  QFile file(path);
  Wave wave;
  if (!file.open(QIODevice::ReadOnly)) return wave;
  const QByteArray bytes = file.readAll();
  if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE") return wave;
  for (int at = 12; at + 8 <= bytes.size();) {
    const QByteArray id = bytes.mid(at, 4);
    const int size = static_cast<int>(_le(bytes, at + 4, 4));
    const int body = at + 8;
    if (body + size > bytes.size()) break;
    if (id == "fmt " && size >= 16 && _le(bytes, body, 2) == 1) {
      wave.channels = static_cast<int>(_le(bytes, body + 2, 2));
      wave.sampleRate = static_cast<int>(_le(bytes, body + 4, 4));
      wave.bitsPerSample = static_cast<int>(_le(bytes, body + 14, 2));
    } else if (id == "data") {
      for (int i = 0; i + 1 < size; i += 2) wave.samples.push_back(static_cast<int16_t>(_le(bytes, body + i, 2)));
    }
    at = body + size + (size & 1);
  }
  return wave;
}

double _dbfs(double level) { return 20 * std::log10(std::max(level, 1e-9) / 32768.0); }

struct SoundCase {
  const char* key;
  double minSeconds, maxSeconds;
  double minPeakDb;
};

TEST(SoundFiles, LengthLevelAndQuietEnds) {
  const SoundCase cases[] = {{"sounds/tock.wav", 0.04, 0.09, -12}, {"sounds/applause.wav", 1.7, 2.6, -9}};
  for (const SoundCase& c : cases) {
    const Wave wave = readWave(QString(":/assets/") + c.key);
    EXPECT_EQ(wave.channels, 1) << c.key;
    EXPECT_EQ(wave.bitsPerSample, 16) << c.key;
    EXPECT_TRUE(wave.sampleRate == 22050 || wave.sampleRate == 44100) << c.key;
    EXPECT_GE(wave.seconds(), c.minSeconds) << c.key;
    EXPECT_LE(wave.seconds(), c.maxSeconds) << c.key;
    ASSERT_FALSE(wave.samples.empty()) << c.key;

    int peak = 0;
    for (int16_t s : wave.samples) peak = std::max(peak, std::abs(int(s)));
    EXPECT_LT(peak, 32000) << c.key << ": no sample at full scale";
    EXPECT_GE(_dbfs(peak), c.minPeakDb) << c.key << ": loud enough to be heard";
    // The first and the last millisecond are near silence.
    const int ms = wave.sampleRate / 1000;
    EXPECT_LT(std::abs(int(wave.samples.front())), 300) << c.key;
    for (size_t i = wave.samples.size() - ms; i < wave.samples.size(); ++i)
      ASSERT_LT(std::abs(int(wave.samples[i])), 300) << c.key << " sample " << i;
  }
}

TEST(SoundFiles, ApplauseSwellsThenDecays) {
  const Wave wave = readWave(":/assets/sounds/applause.wav");
  ASSERT_GT(wave.sampleRate, 0);
  // Loudness (RMS) of consecutive tenths of a second.
  std::vector<double> rms;
  const size_t window = wave.sampleRate / 10;
  for (size_t start = 0; start + window <= wave.samples.size(); start += window) {
    double sum = 0;
    for (size_t i = start; i < start + window; ++i) sum += double(wave.samples[i]) * wave.samples[i];
    rms.push_back(std::sqrt(sum / window));
  }
  ASSERT_GE(rms.size(), 15u);
  const auto loudest = std::max_element(rms.begin(), rms.end());
  const size_t peakAt = loudest - rms.begin();
  EXPECT_GE(peakAt, 1u) << "it swells before its loudest";
  EXPECT_LE(peakAt, rms.size() / 2) << "its loudest part lies in the first half";
  EXPECT_LT(rms.front(), *loudest * 0.7);
  EXPECT_LT(rms.back(), *loudest * 0.2) << "it dies away";
  // Many claps: the loud part is busy everywhere, not a few isolated spikes.
  for (size_t i = peakAt; i < peakAt + 3 && i < rms.size(); ++i) EXPECT_GT(rms[i], *loudest * 0.4) << i;
}

}  // namespace
