#include "audio/channel_map.h"

#include <algorithm>
#include <numeric>
#include <sndfile.h>

namespace {
enum TSpeakerSide { kLeft, kRight, kCentre, kNowhere };

TSpeakerSide SideOf(int position) {
  switch (position) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_SIDE_LEFT:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return kLeft;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_SIDE_RIGHT:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return kRight;
    // Two speakers cannot carry what the low-frequency channel adds to a
    // surround system, nor the direction a B-format's X, Y and Z give its W.
    case SF_CHANNEL_MAP_LFE:
    case SF_CHANNEL_MAP_AMBISONIC_B_X:
    case SF_CHANNEL_MAP_AMBISONIC_B_Y:
    case SF_CHANNEL_MAP_AMBISONIC_B_Z: return kNowhere;
    // Mono, the centres, the overheads' centres and a B-format's W; and a
    // channel of no known place, which is better heard in the middle than lost.
    default: return kCentre;
  }
}

// libsndfile names a speaker in more than one way (a WAVE_FORMAT_EXTENSIBLE
// mask's front left is LEFT, CAF's may be FRONT_LEFT): one name for each.
int SpeakerOf(int position) {
  switch (position) {
    case SF_CHANNEL_MAP_FRONT_LEFT: return SF_CHANNEL_MAP_LEFT;
    case SF_CHANNEL_MAP_FRONT_RIGHT: return SF_CHANNEL_MAP_RIGHT;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_FRONT_CENTER: return SF_CHANNEL_MAP_CENTER;
    default: return position;
  }
}

int StandInOf(int speaker) {
  switch (speaker) {
    case SF_CHANNEL_MAP_SIDE_LEFT: return SF_CHANNEL_MAP_REAR_LEFT;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return SF_CHANNEL_MAP_REAR_RIGHT;
    case SF_CHANNEL_MAP_REAR_LEFT: return SF_CHANNEL_MAP_SIDE_LEFT;
    case SF_CHANNEL_MAP_REAR_RIGHT: return SF_CHANNEL_MAP_SIDE_RIGHT;
    default: return SF_CHANNEL_MAP_INVALID;
  }
}

// A centre speaker folded onto two sides keeps its power: -3 dB each.
constexpr float kCentreGain = 0.70710678f;

constexpr int kL = SF_CHANNEL_MAP_LEFT;
constexpr int kR = SF_CHANNEL_MAP_RIGHT;
constexpr int kC = SF_CHANNEL_MAP_CENTER;
constexpr int kLfe = SF_CHANNEL_MAP_LFE;
constexpr int kBL = SF_CHANNEL_MAP_REAR_LEFT;
constexpr int kBR = SF_CHANNEL_MAP_REAR_RIGHT;
constexpr int kBC = SF_CHANNEL_MAP_REAR_CENTER;
constexpr int kSL = SF_CHANNEL_MAP_SIDE_LEFT;
constexpr int kSR = SF_CHANNEL_MAP_SIDE_RIGHT;
}  // namespace

TChannelLayout WavLayout(int channels) {
  switch (channels) {
    case 1: return {SF_CHANNEL_MAP_MONO};
    case 2: return {kL, kR};
    case 3: return {kL, kR, kC};
    case 4: return {kL, kR, kBL, kBR};
    case 5: return {kL, kR, kC, kBL, kBR};
    case 6: return {kL, kR, kC, kLfe, kBL, kBR};
    case 7: return {kL, kR, kC, kLfe, kBC, kSL, kSR};
    case 8: return {kL, kR, kC, kLfe, kBL, kBR, kSL, kSR};
    default: return {};
  }
}

TChannelLayout VorbisLayout(int channels) {
  switch (channels) {
    case 1: return {SF_CHANNEL_MAP_MONO};
    case 2: return {kL, kR};
    case 3: return {kL, kC, kR};
    case 4: return {kL, kR, kBL, kBR};
    case 5: return {kL, kC, kR, kBL, kBR};
    case 6: return {kL, kC, kR, kBL, kBR, kLfe};
    case 7: return {kL, kC, kR, kSL, kSR, kBC, kLfe};
    case 8: return {kL, kC, kR, kSL, kSR, kBL, kBR, kLfe};
    default: return {};
  }
}

TChannelMap::TChannelMap(const TChannelLayout& in, int outChannels)
    : fIn(static_cast<int>(in.size())), fOut(outChannels), fIdentity(false),
      fGains(static_cast<size_t>(fIn) * outChannels, 0.0f) {
  if (fIn == fOut && RouteToTheSameSpeakers(in)) return;
  if (fOut == 1) {
    for (int i = 0; i < fIn; ++i) Gain(0, i) = 1.0f / static_cast<float>(fIn);
    return;
  }
  FoldToStereo(in);
}

// A device with as many channels as the file, and a speaker for each of
// them (its channels in the WAV order): every channel goes to its own, at
// full level. A side speaker the device lacks is played by the rear one on
// its side, and the other way round, as 5.1 is laid out either way.
bool TChannelMap::RouteToTheSameSpeakers(const TChannelLayout& in) {
  const TChannelLayout device = WavLayout(fOut);
  std::vector<int> routes(in.size(), -1);
  std::vector<bool> taken(device.size(), false);
  const auto route = [&](size_t i, int speaker) {
    for (size_t out = 0; out < device.size(); ++out) {
      if (taken[out] || SpeakerOf(device[out]) != speaker) continue;
      taken[out] = true;
      routes[i] = static_cast<int>(out);
      return;
    }
  };
  for (size_t i = 0; i < in.size(); ++i) route(i, SpeakerOf(in[i]));
  for (size_t i = 0; i < in.size(); ++i)
    if (routes[i] < 0) route(i, StandInOf(SpeakerOf(in[i])));
  if (std::find(routes.begin(), routes.end(), -1) != routes.end()) return false;
  for (int i = 0; i < fIn; ++i) Gain(routes[static_cast<size_t>(i)], i) = 1.0f;
  fIdentity = std::is_sorted(routes.begin(), routes.end());
  return true;
}

// Everything else folds to a stereo pair on the device's first two channels.
void TChannelMap::FoldToStereo(const TChannelLayout& in) {
  for (int i = 0; i < fIn; ++i) {
    switch (SideOf(in[static_cast<size_t>(i)])) {
      case kLeft: Gain(0, i) = 1.0f; break;
      case kRight: Gain(1, i) = 1.0f; break;
      case kCentre: Gain(0, i) = Gain(1, i) = fIn == 1 ? 1.0f : kCentreGain; break;
      case kNowhere: break;
    }
  }
  // Scale each side so that full scale in every channel stays full scale.
  for (int o = 0; o < 2; ++o) {
    float* row = &Gain(o, 0);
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
