#pragma once
#include "audio/audio_output.h"

#include <cstdint>
#include <vector>

// An output that plays only when a test advances it. Advance runs the
// engine's decoding, mixer and end detection synchronously in the calling
// thread, so what a test sees depends on nothing but what it did.
class TManualOutput : public TAudioOutput {
 public:
  explicit TManualOutput(int rate = 48000, int channels = 2);

  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override { fStarted = true; }
  void Close() override { fStarted = false; }
  bool IsPaced() const override { return false; }
  void RenderAgainFrom(int64_t) override {}

  // How long a rendered frame takes to be heard, as a device's buffers
  // make it; none unless set before the first play.
  void SetLatencyMs(int ms) { fFormat.latencyFrames = fFormat.rate * ms / 1000; }
  // Renders `ms` more milliseconds in device-buffer steps; ends that fall due
  // are posted to the event loop. Does nothing before the first play.
  void Advance(int ms);
  // Every sample rendered since the last call, interleaved.
  std::vector<float> TakeRendered();
  bool IsStarted() const { return fStarted; }
  int Rate() const { return fFormat.rate; }
  int Channels() const { return fFormat.channels; }

 private:
  TDeviceFormat fFormat;
  TOutputClient* fClient = nullptr;
  bool fStarted = false;
  int64_t fAdvancedMs = 0;
  int64_t fRenderedFrames = 0;
  std::vector<float> fRendered;
};
