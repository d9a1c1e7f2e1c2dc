/*
 * Stands in for a sound card by running a thread that asks the client for one buffer per period
 * and sleeps until the next buffer is due. The first channel of each buffer is copied into a
 * recording sized at construction. Lose and Close reach that thread through atomics, which it
 * checks between buffers. Start needs a prior Open, since the thread renders through the client
 * that Open stored.
 */
#include "support/paced_output.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

TPacedOutput::TPacedOutput(int rate, int channels, int bufferFrames)
    : fRate(rate), fChannels(channels), fBufferFrames(bufferFrames) {
  fBuffer.resize(static_cast<size_t>(bufferFrames) * channels);
  fRecording.resize(static_cast<size_t>(rate) * kRecordedSeconds);
}

TPacedOutput::~TPacedOutput() { Close(); }

TDeviceFormat TPacedOutput::Open(TOutputClient& client) {
  if (fRefuseOpens) throw std::runtime_error("No sound output available: the test's device refuses to open");
  fClient = &client;
  fLoseWith = nullptr;
  ++fOpens;
  TDeviceFormat format;
  format.rate = fRate;
  format.channels = fChannels;
  format.bufferFrames = fBufferFrames;
  format.latencyFrames = fBufferFrames;  // the buffer the device plays while the next is rendered
  return format;
}

void TPacedOutput::Start() {
  fQuit = false;
  fRunning = true;
  fThread = std::thread([this] { Run(); });
}

void TPacedOutput::Close() {
  fQuit = true;
  if (fThread.joinable()) fThread.join();
  fRunning = false;
}

void TPacedOutput::Lose(const char* cause) { fLoseWith = cause; }

void TPacedOutput::Run() {
  using TClock = TOutputClient::TClock;
  // One buffer's length: 480 frames at 48000 Hz give 10 ms.
  const auto period = std::chrono::nanoseconds(int64_t{1'000'000'000} * fBufferFrames / fRate);
  // Due times step on from this first one, not from each wake. A late wake shifts no later buffer,
  // and sleep_until returns at once while behind.
  auto due = TClock::now();
  while (!fQuit) {
    if (const char* cause = fLoseWith.load()) {
      fRunning = false;
      fClient->OnOutputLost(cause);
      return;
    }
    fClient->Render(fBuffer.data(), fBufferFrames, due);
    const size_t at = fRecorded.load(std::memory_order_relaxed);
    // Once the recording is full, kept is 0 and rendering goes on unrecorded.
    const size_t kept = std::min(static_cast<size_t>(fBufferFrames), fRecording.size() - at);
    for (size_t i = 0; i < kept; ++i) fRecording[at + i] = fBuffer[i * fChannels];
    // The release store pairs with the acquire load in Recorded, so the samples counted are
    // already written.
    fRecorded.store(at + kept, std::memory_order_release);
    due += period;
    std::this_thread::sleep_until(due);
  }
}

std::vector<float> TPacedOutput::Recorded() const {
  const size_t count = fRecorded.load(std::memory_order_acquire);
  return {fRecording.begin(), fRecording.begin() + static_cast<std::ptrdiff_t>(count)};
}
