/*
 * Measures how far below a tone the strongest other component of one channel lies. It multiplies
 * the stretch by the window, then computes the power of every bin from 0 to half the length with a
 * direct DFT over precomputed cosine and sine tables. Finally it takes the loudest bin outside the
 * tone's main lobe, in dB relative to the tone's own bin, together with that bin's frequency.
 */
#include "support/tone_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {
// The periodic 4-term Blackman-Harris window: a tone on a bin spreads over
// exactly the 3 bins on either side of its own, and its side lobes lie
// 92 dB down.
constexpr std::array<double, 4> kBlackmanHarris{0.35875, 0.48829, 0.14128, 0.01168};
constexpr int kMainLobeBins = 3;
}  // namespace

TSpur StrongestSpur(const std::vector<float>& samples, int channels, int side, int first, int frames, int rate,
                    double frequency) {
  const double step = 2 * std::numbers::pi / frames;
  std::vector<double> windowed(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    double w = 0;
    for (size_t term = 0; term < kBlackmanHarris.size(); ++term)
      w += (term % 2 ? -1 : 1) * kBlackmanHarris[term] * std::cos(static_cast<double>(term) * step * n);
    // The sample of channel `side` at frame first + n; the caller keeps first + frames within the
    // samples.
    windowed[static_cast<size_t>(n)] =
        w * samples[static_cast<size_t>(channels) * static_cast<size_t>(first + n) + static_cast<size_t>(side)];
  }
  std::vector<double> cosines(static_cast<size_t>(frames)), sines(static_cast<size_t>(frames));
  for (int n = 0; n < frames; ++n) {
    cosines[static_cast<size_t>(n)] = std::cos(step * n);
    sines[static_cast<size_t>(n)] = std::sin(step * n);
  }
  // The tone's bin is frequency × frames / rate, rounded: 1000 Hz over 4800 frames at 48000 Hz is
  // bin 100.
  const int toneBin = static_cast<int>(std::lround(frequency * frames / rate));
  std::vector<double> power(static_cast<size_t>(frames / 2 + 1));
  for (int bin = 0; bin <= frames / 2; ++bin) {
    double re = 0, im = 0;
    // `at` advances by bin and wraps at frames, so it indexes the one-period tables at bin × n
    // modulo the length without a multiplication.
    for (int n = 0, at = 0; n < frames; ++n) {
      re += windowed[static_cast<size_t>(n)] * cosines[static_cast<size_t>(at)];
      im -= windowed[static_cast<size_t>(n)] * sines[static_cast<size_t>(at)];
      at += bin;  // bin × n, modulo the length
      if (at >= frames) at -= frames;
    }
    power[static_cast<size_t>(bin)] = re * re + im * im;
  }
  TSpur spur;
  for (int bin = 0; bin <= frames / 2; ++bin) {
    // Bins within three of the tone's belong to its main lobe and are not counted.
    if (std::abs(bin - toneBin) <= kMainLobeBins) continue;
    const double db =
        10 * std::log10(std::max(power[static_cast<size_t>(bin)], 1e-300) / std::max(power[static_cast<size_t>(toneBin)], 1e-300));
    // A bin's frequency is bin × rate / frames. When every bin is skipped, the spur keeps its
    // defaults of -1000 dB and 0 Hz.
    if (db > spur.db) spur = {db, static_cast<double>(bin) * rate / frames};
  }
  return spur;
}
