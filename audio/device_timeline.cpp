#include "audio/device_timeline.h"

#include <cmath>
#include <numbers>

namespace {
// The loop starts wide to lock on within a few callbacks, then narrows so
// that a late wake-up of the audio thread moves the timeline by little. Not
// narrower than 2 Hz: drivers paced by sleeping (SDL's dummy and disk) drift
// by percents within a second, and a narrower loop lags them by milliseconds.
constexpr double kLockingBandwidthHz = 8.0;
constexpr double kSteadyBandwidthHz = 2.0;
constexpr int64_t kLockingCallbacks = 100;
// A callback this far off its predicted time means the device stalled or
// skipped: start the timeline over rather than drift towards it.
constexpr double kRestartBuffers = 4.0;
// A callback later than this, once the loop has locked, may be the device
// falling behind for good (a sleeping driver whose sleep overran). It is if
// the next callbacks come at least that late, give or take the tolerance.
// A device that instead makes a late callback up, with the next ones early,
// runs on a clock of its own (a sound server, a sound card) that a late
// callback does not move: from then on its callbacks are left to the loop.
constexpr double kStepNs = 1e6;
constexpr double kStepToleranceNs = 0.5e6;
constexpr int kStepCallbacks = 3;  // the late one and two after it

double Nanoseconds(TDeviceTimeline::TClock::time_point t) {
  return std::chrono::duration<double, std::nano>(t.time_since_epoch()).count();
}
}  // namespace

TDeviceTimeline::TDeviceTimeline(int rate, int bufferFrames)
    : fNominalNsPerFrame(1e9 / rate), fBufferNs(1e9 * bufferFrames / rate) {}

void TDeviceTimeline::Restart(int64_t frame, double now) noexcept {
  fRunning = true;
  fCallbacks = 0;
  fFrame = frame;
  fTime = now;
  fNsPerFrame = fNominalNsPerFrame;
  fStep.reset();
}

bool TDeviceTimeline::TakeInStep(int64_t frame, double now) noexcept {
  TStepCandidate& step = *fStep;
  const double lateness = now - (step.nanoseconds + static_cast<double>(frame - step.frame) * step.nanosecondsPerFrame);
  if (lateness < step.lateness - kStepToleranceNs) {
    fMakesUpLateness = true;
    fStep.reset();
    return false;
  }
  step.latenessSum += lateness;
  if (++step.callbacks < kStepCallbacks) return false;
  // The device keeps its rate; only its phase moved.
  fTime = now - lateness + step.latenessSum / step.callbacks;
  fNsPerFrame = step.nanosecondsPerFrame;
  fFrame = frame;
  fStep.reset();
  return true;
}

void TDeviceTimeline::OnCallback(int64_t frame, TClock::time_point time) noexcept {
  const double now = Nanoseconds(time);
  if (!fRunning || frame <= fFrame) {
    Restart(frame, now);
  } else {
    const double frames = static_cast<double>(frame - fFrame);
    const double predicted = fTime + frames * fNsPerFrame;
    const double error = now - predicted;
    const bool locked = fCallbacks >= kLockingCallbacks;
    if (std::abs(error) > kRestartBuffers * fBufferNs) {
      Restart(frame, now);
    } else if (fStep && TakeInStep(frame, now)) {
      ++fCallbacks;
    } else {
      if (!fStep && !fMakesUpLateness && locked && error > kStepNs) fStep = TStepCandidate{fFrame, fTime, fNsPerFrame, error, error, 1};
      // Second-order loop (F. Adriaensen, "Using a DLL to filter time").
      const double bandwidth = locked ? kSteadyBandwidthHz : kLockingBandwidthHz;
      const double omega = 2 * std::numbers::pi * bandwidth * frames * fNsPerFrame * 1e-9;
      fTime = predicted + std::numbers::sqrt2 * omega * error;
      fNsPerFrame += omega * omega * error / frames;
      fFrame = frame;
      ++fCallbacks;
    }
  }
  Publish({static_cast<double>(fFrame), fTime, fNsPerFrame});
}

void TDeviceTimeline::Publish(const TAnchor& anchor) noexcept {
  const uint32_t sequence = fSequence.load(std::memory_order_relaxed);
  fSequence.store(sequence + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  fAnchorFrame.store(anchor.frame, std::memory_order_relaxed);
  fAnchorNs.store(anchor.nanoseconds, std::memory_order_relaxed);
  fAnchorNsPerFrame.store(anchor.nanosecondsPerFrame, std::memory_order_relaxed);
  fSequence.store(sequence + 2, std::memory_order_release);
}

std::optional<TDeviceTimeline::TAnchor> TDeviceTimeline::Read() const {
  for (;;) {
    const uint32_t before = fSequence.load(std::memory_order_acquire);
    if (before == 0) return std::nullopt;
    if (before & 1) continue;
    TAnchor anchor{fAnchorFrame.load(std::memory_order_relaxed), fAnchorNs.load(std::memory_order_relaxed),
                   fAnchorNsPerFrame.load(std::memory_order_relaxed)};
    std::atomic_thread_fence(std::memory_order_acquire);
    if (fSequence.load(std::memory_order_relaxed) == before) return anchor;
  }
}

std::optional<double> TDeviceTimeline::FrameAt(TClock::time_point time) const {
  const auto anchor = Read();
  if (!anchor) return std::nullopt;
  return anchor->frame + (Nanoseconds(time) - anchor->nanoseconds) / anchor->nanosecondsPerFrame;
}

std::optional<TDeviceTimeline::TClock::time_point> TDeviceTimeline::TimeOf(double frame) const {
  const auto anchor = Read();
  if (!anchor) return std::nullopt;
  const double ns = anchor->nanoseconds + (frame - anchor->frame) * anchor->nanosecondsPerFrame;
  return TClock::time_point(std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double, std::nano>(ns)));
}
