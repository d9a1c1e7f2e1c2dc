#include "support/manual_output.h"

#include <algorithm>
#include <utility>

namespace {
// Buffers of 10 ms, in whole milliseconds so that a test advances in whole
// buffers; the program's outputs ask for about 10.7 ms (512 frames at
// 48 kHz, see audio/output_buffer.h).
constexpr int kBuffersPerSecond = 100;
}  // namespace

TManualOutput::TManualOutput(int rate, int channels) {
  fFormat.rate = rate;
  fFormat.channels = channels;
  fFormat.bufferFrames = rate / kBuffersPerSecond;
  fFormat.latencyFrames = 0;
}

TDeviceFormat TManualOutput::Open(TOutputClient& client) {
  fClient = &client;
  return fFormat;
}

void TManualOutput::Advance(int ms) {
  if (!fStarted) return;
  fAdvancedMs += ms;
  const int64_t target = fAdvancedMs * fFormat.rate / 1000;
  while (fRenderedFrames < target) {
    const int frames = static_cast<int>(std::min<int64_t>(fFormat.bufferFrames, target - fRenderedFrames));
    const size_t offset = fRendered.size();
    fRendered.resize(offset + static_cast<size_t>(frames) * fFormat.channels);
    fClient->FeedVoices();
    fClient->Render(fRendered.data() + offset, frames);
    fRenderedFrames += frames;
    fClient->PostDueEnds();
  }
  fClient->PostDueEnds();
}

std::vector<float> TManualOutput::TakeRendered() { return std::exchange(fRendered, {}); }
