#pragma once
// Folds a file's channels onto the device's by where each channel stands.
// A file's layout names the speaker of each of its channels in libsndfile's
// words (SF_CHANNEL_MAP_*); the device's channels are in the WAV order, as
// the outputs open them.
//
// Threads: a map is made once and then only read, by whichever thread
// decodes (the feeder under the engine's feed lock, an export's worker).
#include <cstddef>
#include <vector>

// The SF_CHANNEL_MAP_* position of each channel, in the file's order.
using TChannelLayout = std::vector<int>;

// The orders the kinds define for files that name no layout, for 1 to 8
// channels (none for more). WAV's, which FLAC shares: L R C LFE BL BR SL SR
// and its shorter forms.
TChannelLayout WavLayout(int channels);
// Vorbis I's, which Ogg Vorbis and Opus follow: centre between the fronts,
// LFE last (mono; L R; L C R; FL FR RL RR; FL C FR RL RR; FL C FR RL RR LFE;
// FL C FR SL SR RC LFE; FL C FR SL SR RL RR LFE).
TChannelLayout VorbisLayout(int channels);

class TChannelMap {
 public:
  TChannelMap(const TChannelLayout& in, int outChannels);
  int InChannels() const { return fIn; }
  int OutChannels() const { return fOut; }
  bool IsIdentity() const { return fIdentity; }
  // Maps `frames` frames of `in` into `out` (which holds frames × outChannels).
  void Apply(const float* in, int frames, float* out) const;

 private:
  float& Gain(int out, int in) { return fGains[static_cast<std::size_t>(out) * fIn + in]; }
  bool RouteToTheSameSpeakers(const TChannelLayout& in);
  void FoldToStereo(const TChannelLayout& in);

  int fIn;
  int fOut;
  bool fIdentity;
  std::vector<float> fGains;  // fOut rows of fIn gains
};
