#include "position_tone.h"

#include <QFile>
#include <cmath>
#include <numbers>
#include <sndfile.h>
#include <stdexcept>
#include <string>

namespace {
constexpr int kSegmentMs = 100;
constexpr size_t kPeriodCount = 7;
constexpr int kAmplitudeSteps = 25;
// Two segments of one period differ by at least this much at their peaks:
// far above the 16-bit rounding of a sink that holds 16-bit samples.
constexpr double kAmplitudeStep = 0.002;
constexpr double kLoudest = 0.5;
// Periods between these frequencies: audible, and many cycles in a segment.
constexpr double kLowestHz = 200, kHighestHz = 1600;
}  // namespace

TPositionTone::TPositionTone(int rate) : fRate(rate), fSegmentFrames(rate * kSegmentMs / 1000) {
  std::vector<int> whole;
  for (int period = static_cast<int>(std::ceil(rate / kHighestHz)); period <= rate / kLowestHz; ++period)
    if (fSegmentFrames % period == 0) whole.push_back(period);
  if (whole.size() < kPeriodCount)
    throw std::runtime_error("command_player: at " + std::to_string(rate) + " Hz a segment of " +
                             std::to_string(kSegmentMs) + " ms holds whole cycles of too few periods");
  // Spread over the range, alternately low and high, so that neighbours differ.
  for (size_t i = 0; i < kPeriodCount; ++i) {
    const size_t k = i % 2 == 0 ? i / 2 : kPeriodCount - 1 - i / 2;
    fPeriods.push_back(whole[k * (whole.size() - 1) / (kPeriodCount - 1)]);
  }
}

double TPositionTone::Sample(int64_t frame) const {
  const int64_t segment = frame / fSegmentFrames;
  const int64_t at = frame % fSegmentFrames;
  const int period = fPeriods[static_cast<size_t>(segment) % kPeriodCount];
  const double amplitude = kLoudest - kAmplitudeStep * static_cast<double>(segment % kAmplitudeSteps);
  return amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(at % period) / period);
}

void TPositionTone::Write(const QString& path, int seconds, int channels) const {
  SF_INFO info{};
  info.samplerate = fRate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("command_player: cannot write " + path.toStdString() + ": " + sf_strerror(nullptr));
  const int64_t frames = int64_t{seconds} * fRate;
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (int64_t f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(f * channels + c)] = static_cast<float>(Sample(f));
  const sf_count_t written = sf_writef_float(file, samples.data(), frames);
  sf_close(file);
  if (written != frames) throw std::runtime_error("command_player: cannot write all of " + path.toStdString());
}

int WholeCyclePeriod(int rate) { return static_cast<int>(std::lround(rate / 480.0)); }
