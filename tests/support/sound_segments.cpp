/*
 * Finds the stretches of sound in interleaved float frames and reads sound files into such frames
 * through libsndfile. ReadSamples fills in the channel count and rate it found. Those values and
 * its samples are what FindSounds needs to turn frame positions into start and end times in
 * milliseconds.
 */
#include "support/sound_segments.h"

#include <QFile>
#include <cmath>
#include <sndfile.h>
#include <stdexcept>

std::vector<TSoundSegment> FindSounds(const std::vector<float>& interleaved, int channels, int rate,
                                      double thresholdDb, double minGapMs) {
  // Turns decibels into a linear amplitude: -50 dB gives 10^-2.5, about 0.00316, and a sample
  // counts as sound only when its magnitude is strictly above that.
  const float threshold = static_cast<float>(std::pow(10.0, thresholdDb / 20.0));
  // The gap in whole frames, never below one: 0.5 ms at 48000 Hz is 24 frames.
  const long minGapFrames = std::max(1L, std::lround(minGapMs * rate / 1000.0));
  const long frames = static_cast<long>(interleaved.size()) / channels;
  std::vector<TSoundSegment> segments;
  long start = -1, lastSound = -1;
  for (long f = 0; f < frames; ++f) {
    bool sound = false;
    for (int c = 0; c < channels && !sound; ++c) sound = std::fabs(interleaved[f * channels + c]) > threshold;
    if (!sound) continue;
    // A sound that follows the last one by more than minGapFrames closes the open segment, so at
    // least minGapFrames quiet frames lie between two segments. The end is the frame after the
    // last sound, so a lone sound frame at 1000 Hz makes a segment of 1 ms.
    if (start >= 0 && f - lastSound > minGapFrames) {
      segments.push_back({start * 1000.0 / rate, (lastSound + 1) * 1000.0 / rate});
      start = -1;
    }
    if (start < 0) start = f;
    lastSound = f;
  }
  // A segment still open when the samples run out ends at its last sound, as the others do.
  if (start >= 0) segments.push_back({start * 1000.0 / rate, (lastSound + 1) * 1000.0 / rate});
  return segments;
}

std::vector<float> ReadSamples(const QString& path, int& channels, int& rate, int rawRate, int rawChannels) {
  SF_INFO info{};
  // A headerless file carries no rate, channels or format, so they are given before opening;
  // otherwise info stays zeroed and libsndfile fills it from the file's header.
  if (rawRate > 0) {
    info.samplerate = rawRate;
    info.channels = rawChannels;
    info.format = SF_FORMAT_RAW | SF_FORMAT_FLOAT;
  }
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!file) throw std::runtime_error("cannot read " + path.toStdString() + ": " + sf_strerror(nullptr));
  std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
  sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  channels = info.channels;
  rate = info.samplerate;
  return samples;
}
