#include "support/queued_output.h"

#include "audio/pulse_timing.h"

#include <algorithm>
#include <chrono>
#include <thread>

TQueuedOutput::TQueuedOutput(TShape shape) : fShape(shape) {
  fBuffer.resize(static_cast<size_t>(shape.bufferFrames) * shape.channels);
  fHeard.resize(static_cast<size_t>(shape.rate) * kRecordedSeconds);
}

TQueuedOutput::~TQueuedOutput() { Close(); }

TDeviceFormat TQueuedOutput::Open(TOutputClient& client) {
  // Timed as the PulseAudio output times its stream, with no sink buffer:
  // frames taken are heard.
  const TPulseTiming timing = PulseTimingOf(fShape.queueFrames, fShape.requestFrames, 0, fShape.bufferFrames);
  std::lock_guard lock(fMutex);
  fClient = &client;
  fQueue.clear();
  fQueue.reserve(static_cast<size_t>(fShape.queueFrames + timing.rewriteReachFrames + 2 * fShape.bufferFrames) *
                 fShape.channels);
  fRewrite.reserve(fQueue.capacity());
  fCushionFrames = timing.cushionFrames;
  fFormat = TDeviceFormat{};
  fFormat.rate = fShape.rate;
  fFormat.channels = fShape.channels;
  fFormat.bufferFrames = fShape.bufferFrames;
  fFormat.latencyFrames = timing.latencyFrames;
  fFormat.rewritableFrames = timing.rewritableFrames;
  fFormat.rewriteReachFrames = timing.rewriteReachFrames;
  fFormat.takenAtOnceFrames = fShape.takenAtOnceFrames;
  return fFormat;
}

void TQueuedOutput::Start() {
  fQuit = false;
  fThread = std::thread([this] { Run(); });
}

void TQueuedOutput::Close() {
  fQuit = true;
  if (fThread.joinable()) fThread.join();
  std::lock_guard lock(fMutex);
  fClient = nullptr;
}

void TQueuedOutput::FillLocked() {
  if (fRewriteHeldUp) return;
  const auto now = TOutputClient::TClock::now();
  const int channels = fShape.channels;
  for (auto queued = static_cast<int64_t>(fQueue.size() / channels); queued < fShape.queueFrames;
       queued += fShape.bufferFrames) {
    // Due when a steady device would ask for it: when the cushion is all
    // that stands before it.
    const auto due = now + std::chrono::duration_cast<TOutputClient::TClock::duration>(
                               std::chrono::duration<double>(double(queued - fCushionFrames) / fShape.rate));
    fClient->Render(fBuffer.data(), fShape.bufferFrames, due);
    fQueue.insert(fQueue.end(), fBuffer.begin(), fBuffer.end());
  }
}

void TQueuedOutput::Run() {
  using TClock = TOutputClient::TClock;
  const auto period = std::chrono::nanoseconds(int64_t{1'000'000'000} * fShape.takeFrames / fShape.rate);
  const int channels = fShape.channels;
  {
    // As a server asks a new stream for its whole queue.
    std::lock_guard lock(fMutex);
    FillLocked();
  }
  auto due = TClock::now() + period;
  {
    std::lock_guard lock(fMutex);
    fNextTakeAt = due;
  }
  while (!fQuit) {
    std::this_thread::sleep_until(due);
    due += period;
    std::lock_guard lock(fMutex);
    fNextTakeAt = due;
    const auto queued = static_cast<int64_t>(fQueue.size() / channels);
    const int64_t taken = std::min<int64_t>(fShape.takeFrames, queued);
    const int64_t at = fTaken.load(std::memory_order_relaxed);
    const auto room = static_cast<int64_t>(fHeard.size()) - at;
    for (int64_t i = 0; i < std::min<int64_t>(fShape.takeFrames, room); ++i)
      fHeard[static_cast<size_t>(at + i)] = i < taken ? fQueue[static_cast<size_t>(i * channels)] : 0.0f;
    fStarved += fShape.takeFrames - taken;
    fQueue.erase(fQueue.begin(), fQueue.begin() + taken * channels);
    fTaken.store(at + std::min<int64_t>(fShape.takeFrames, room), std::memory_order_release);
    if (queued - taken <= fShape.queueFrames - fShape.requestFrames) FillLocked();
  }
}

void TQueuedOutput::RenderRewrite(int64_t back) {
  fRewrite.clear();
  for (int64_t again = 0; again < back; again += fShape.bufferFrames) {
    fClient->RenderOffPace(fBuffer.data(), fShape.bufferFrames);
    fRewrite.insert(fRewrite.end(), fBuffer.begin(), fBuffer.end());
  }
}

void TQueuedOutput::RenderAgainFrom(int64_t frame) {
  // As many renderings as a server's output allows a late command.
  constexpr int kRenderings = 3;
  std::unique_lock lock(fMutex);
  if (!fClient) return;
  const int channels = fShape.channels;
  const int64_t queued = QueuedFramesLocked();
  const int64_t back = fClient->RewindTo(frame, std::min<int64_t>(fFormat.rewriteReachFrames, queued));
  if (back <= 0) return;
  const int64_t from = fClient->RenderedFrames();
  for (int rendering = 1;; ++rendering) {
    RenderRewrite(back);
    if (rendering == 1 && fShape.rewriteHeldUpMs > 0) {
      fRewriteHeldUp = true;
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(fShape.rewriteHeldUpMs));
      lock.lock();
      fRewriteHeldUp = false;
    }
    if (rendering == kRenderings || !fClient->MoveCommandLeavingLate(TOutputClient::TClock::now())) break;
    fClient->RewindTo(from, static_cast<int64_t>(fRewrite.size()) / channels);
  }
  // The device took frames meanwhile only while the rewrite was held up:
  // the ones it took from those rendered again were heard as they were.
  const int64_t taken = queued - QueuedFramesLocked();
  const int64_t kept = std::max<int64_t>(0, queued - back - taken);
  const int64_t tooLate = std::max<int64_t>(0, taken - (queued - back));
  fQueue.resize(static_cast<size_t>(kept) * channels);
  fQueue.insert(fQueue.end(), fRewrite.begin() + tooLate * channels, fRewrite.end());
}

std::optional<TAudioOutput::TUntaken> TQueuedOutput::FirstUntakenFrame() {
  std::lock_guard lock(fMutex);
  if (!fClient) return std::nullopt;
  // A rewrite is carried out at once, under the same lock as the device's
  // takes. A device thread woken late has, by the device's clock, taken
  // what was due: it takes that at once when it wakes.
  const auto now = TOutputClient::TClock::now();
  const auto period = std::chrono::nanoseconds(int64_t{1'000'000'000} * fShape.takeFrames / fShape.rate);
  const int64_t overdue = now < fNextTakeAt ? 0 : (now - fNextTakeAt) / period + 1;
  TUntaken untaken{fClient->RenderedFrames() - QueuedFramesLocked() + overdue * fShape.takeFrames,
                   std::chrono::steady_clock::duration::zero(), std::nullopt, std::nullopt};
  if (fShape.tellsNextTake) untaken.nextTakeAt = fNextTakeAt;
  return untaken;
}

std::vector<float> TQueuedOutput::Heard() const {
  const auto count = static_cast<std::ptrdiff_t>(fTaken.load(std::memory_order_acquire));
  std::lock_guard lock(fMutex);
  return {fHeard.begin(), fHeard.begin() + count};
}
