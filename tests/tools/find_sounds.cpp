// find_sounds FILE [MIN_GAP_MS]: prints each stretch of sound in FILE as
// "start_ms end_ms duration_ms gap_ms", gap_ms being the quiet before it;
// quiet shorter than MIN_GAP_MS does not split a stretch.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "support/sound_segments.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: find_sounds FILE [MIN_GAP_MS]\n");
    return 2;
  }
  try {
    int channels = 0, rate = 0;
    const auto samples = ReadSamples(QString::fromLocal8Bit(argv[1]), channels, rate);
    double previousEnd = -1;
    const double minGapMs = argc == 3 ? std::atof(argv[2]) : kMinGapMs;
    for (const TSoundSegment& s : FindSounds(samples, channels, rate, kSoundThresholdDb, minGapMs)) {
      std::printf("%.3f %.3f %.3f %.3f\n", s.startMs, s.endMs, s.DurationMs(),
                  previousEnd < 0 ? 0.0 : s.startMs - previousEnd);
      previousEnd = s.endMs;
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "find_sounds: %s\n", failure.what());
    return 1;
  }
  return 0;
}
