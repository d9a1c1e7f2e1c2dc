#include "audio/channel_map.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace {
enum TSpeakerSide { kLeft, kRight, kCentre, kLowFrequency };

// Where each channel of an n-channel file stands, for n = 1..8.
TSpeakerSide SideOf(int channels, int index) {
  static const std::array<std::vector<TSpeakerSide>, 9> kLayouts = {{
      {},
      {kCentre},
      {kLeft, kRight},
      {kLeft, kRight, kCentre},
      {kLeft, kRight, kLeft, kRight},
      {kLeft, kRight, kCentre, kLeft, kRight},
      {kLeft, kRight, kCentre, kLowFrequency, kLeft, kRight},
      {kLeft, kRight, kCentre, kLowFrequency, kCentre, kLeft, kRight},
      {kLeft, kRight, kCentre, kLowFrequency, kLeft, kRight, kLeft, kRight},
  }};
  return kLayouts[static_cast<size_t>(channels)][static_cast<size_t>(index)];
}

// A centre speaker folded onto two sides keeps its power: -3 dB each.
constexpr float kCentreGain = 0.70710678f;
}  // namespace

TChannelMap::TChannelMap(int inChannels, int outChannels)
    : fIn(inChannels), fOut(outChannels), fIdentity(inChannels == outChannels),
      fGains(static_cast<size_t>(inChannels) * outChannels, 0.0f) {
  if (fIdentity) return;
  auto gain = [this](int out, int in) -> float& { return fGains[static_cast<size_t>(out) * fIn + in]; };
  if (fOut == 1) {
    for (int i = 0; i < fIn; ++i) gain(0, i) = 1.0f / static_cast<float>(fIn);
    return;
  }
  // Everything else folds to a stereo pair on the device's first two channels.
  for (int i = 0; i < fIn; ++i) {
    switch (SideOf(fIn, i)) {
      case kLeft: gain(0, i) = 1.0f; break;
      case kRight: gain(1, i) = 1.0f; break;
      case kCentre: gain(0, i) = gain(1, i) = fIn == 1 ? 1.0f : kCentreGain; break;
      case kLowFrequency: break;
    }
  }
  // Scale each side so that full scale in every channel stays full scale.
  for (int o = 0; o < 2; ++o) {
    float* row = &gain(o, 0);
    const float sum = std::accumulate(row, row + fIn, 0.0f);
    if (sum > 1.0f) std::transform(row, row + fIn, row, [sum](float g) { return g / sum; });
  }
}

void TChannelMap::Apply(const float* in, int frames, float* out) const {
  if (fIdentity) {
    std::copy_n(in, static_cast<size_t>(frames) * fIn, out);
    return;
  }
  for (int f = 0; f < frames; ++f) {
    const float* from = in + static_cast<size_t>(f) * fIn;
    float* to = out + static_cast<size_t>(f) * fOut;
    for (int o = 0; o < fOut; ++o) {
      const float* row = fGains.data() + static_cast<size_t>(o) * fIn;
      float sum = 0.0f;
      for (int i = 0; i < fIn; ++i) sum += row[i] * from[i];
      to[o] = sum;
    }
  }
}
