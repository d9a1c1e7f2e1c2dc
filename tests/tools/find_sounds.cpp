// find_sounds FILE: prints each stretch of sound in FILE as
// "start_ms end_ms duration_ms", and the quiet before it as "gap_ms".
#include <cstdio>
#include <exception>

#include "support/sound_segments.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: find_sounds FILE\n");
    return 2;
  }
  try {
    int channels = 0, rate = 0;
    const auto samples = ReadSamples(QString::fromLocal8Bit(argv[1]), channels, rate);
    double previousEnd = -1;
    for (const TSoundSegment& s : FindSounds(samples, channels, rate)) {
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
