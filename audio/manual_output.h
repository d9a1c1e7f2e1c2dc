#pragma once
#include "audio/audio_output.h"

// An output that plays only when a test advances it.
class TManualOutput : public TAudioOutput {
 public:
  explicit TManualOutput(int rate = 48000, int channels = 2) : fRate(rate), fChannels(channels) {}
  void Advance(int /*ms*/) {}

 private:
  int fRate;
  int fChannels;
};
