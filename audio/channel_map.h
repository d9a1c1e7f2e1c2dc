#pragma once
// Folds a file's channels (1..8, in the WAV order libsndfile reports:
// L R C LFE BL BR SL SR and the shorter layouts) onto the device's channels.
#include <vector>

class TChannelMap {
 public:
  TChannelMap(int inChannels, int outChannels);
  int InChannels() const { return fIn; }
  int OutChannels() const { return fOut; }
  bool IsIdentity() const { return fIdentity; }
  // Maps `frames` frames of `in` into `out` (which holds frames × outChannels).
  void Apply(const float* in, int frames, float* out) const;

 private:
  int fIn;
  int fOut;
  bool fIdentity;
  std::vector<float> fGains;  // fOut rows of fIn gains
};
