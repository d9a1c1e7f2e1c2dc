#include "audio/rate_converter.h"

#include <algorithm>

TRateConverter::TRateConverter(int inRate, int outRate, int channels)
    : fInRate(inRate), fOutRate(outRate), fChannels(channels) {}

float TRateConverter::InputSample(int64_t frame, int channel) const {
  frame = std::clamp<int64_t>(frame, 0, fInputFrames - 1);
  return fHistory[static_cast<size_t>((frame - fHistoryStart) * fChannels + channel)];
}

void TRateConverter::Convert(const float* in, int frames, bool last, std::vector<float>& out) {
  fHistory.insert(fHistory.end(), in, in + static_cast<size_t>(frames) * fChannels);
  fInputFrames += frames;
  // Output frame j lies at input position j × in / out; it needs the input
  // frame after its neighbour, unless the input has ended.
  const int64_t usable = last ? fInputFrames : fInputFrames - 2;
  const int64_t end = std::max(fNextOutput, (usable * fOutRate + fInRate - 1) / fInRate);
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(end - fNextOutput) * fChannels);
  for (; fNextOutput < end; ++fNextOutput) {
    const int64_t position = fNextOutput * fInRate;
    const int64_t base = position / fOutRate;
    const float t = static_cast<float>(position % fOutRate) / static_cast<float>(fOutRate);
    for (int c = 0; c < fChannels; ++c) {
      const float p0 = InputSample(base - 1, c), p1 = InputSample(base, c);
      const float p2 = InputSample(base + 1, c), p3 = InputSample(base + 2, c);
      out[at++] = p1 + 0.5f * t * (p2 - p0 + t * (2 * p0 - 5 * p1 + 4 * p2 - p3 + t * (3 * (p1 - p2) + p3 - p0)));
    }
  }
  // Keep what the next output frame still looks back at.
  const int64_t keepFrom =
      std::clamp<int64_t>(fNextOutput * fInRate / fOutRate - 1, fHistoryStart, fInputFrames);
  fHistory.erase(fHistory.begin(), fHistory.begin() + static_cast<std::ptrdiff_t>((keepFrom - fHistoryStart) * fChannels));
  fHistoryStart = keepFrom;
}
