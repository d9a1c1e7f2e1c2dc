#pragma once
// Finds the stretches of sound in a recording: a frame is sound when any
// channel is above the threshold; quiet of at least minGapMs splits two
// stretches.
#include <QString>
#include <vector>

struct TSoundSegment {
  double startMs;
  double endMs;
  double DurationMs() const { return endMs - startMs; }
};

constexpr double kSoundThresholdDb = -50.0;
constexpr double kMinGapMs = 0.5;

std::vector<TSoundSegment> FindSounds(const std::vector<float>& interleaved, int channels, int rate,
                                      double thresholdDb = kSoundThresholdDb, double minGapMs = kMinGapMs);

// Reads a sound file whole, as float frames; rawRate > 0 reads headerless
// 32-bit float samples (as SDL's disk driver writes them).
std::vector<float> ReadSamples(const QString& path, int& channels, int& rate, int rawRate = 0, int rawChannels = 0);
