// tone_purity FILE FREQUENCY_HZ START_MS LENGTH_MS: prints the strongest
// component other than the tone at FREQUENCY_HZ in LENGTH_MS of FILE from
// START_MS, over every channel, as "DB FREQUENCY_HZ" (DB below the tone, a
// negative figure).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "support/sound_segments.h"
#include "support/tone_spectrum.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: tone_purity FILE FREQUENCY_HZ START_MS LENGTH_MS\n");
    return 2;
  }
  try {
    int channels = 0, rate = 0;
    const auto samples = ReadSamples(QString::fromLocal8Bit(argv[1]), channels, rate);
    const double frequency = std::atof(argv[2]);
    const int first = static_cast<int>(std::atof(argv[3]) * rate / 1000);
    const int frames = static_cast<int>(std::atof(argv[4]) * rate / 1000);
    const long total = channels > 0 ? static_cast<long>(samples.size() / static_cast<size_t>(channels)) : 0;
    if (first < 0 || frames <= 0 || first + frames > total) {
      std::fprintf(stderr, "tone_purity: the stretch lies outside the %ld frames of %s\n", total, argv[1]);
      return 1;
    }
    TSpur worst;
    for (int side = 0; side < channels; ++side) {
      const TSpur spur = StrongestSpur(samples, channels, side, first, frames, rate, frequency);
      if (spur.db > worst.db) worst = spur;
    }
    std::printf("%.1f %.0f\n", worst.db, worst.frequency);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "tone_purity: %s\n", failure.what());
    return 1;
  }
  return 0;
}
