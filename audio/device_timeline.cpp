#include "audio/device_timeline.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
// For its first second after a (re)start the timeline is the least-squares
// line through every callback so far: it has the device's rate within a few
// callbacks, and averages out a server's sawtooth of callbacks from the
// start, where a loop wide enough to lock on quickly would follow it by
// milliseconds.
constexpr int64_t kLockingCallbacks = 100;
// Then a delay-locked loop follows the drift: at 2 Hz, since drivers paced
// by sleeping (SDL's dummy and disk) wander by percents within a second and
// a narrower loop lags them by milliseconds; a device on a clock of its own
// (a sound server, a sound card) keeps its rate within parts per million,
// and a narrow loop barely follows its sawtooth.
constexpr double kSteadyBandwidthHz = 2.0;
constexpr double kOwnClockBandwidthHz = 0.5;
// A callback this far off its predicted time means the device stalled or
// skipped: start the timeline over rather than drift towards it.
constexpr double kRestartBuffers = 4.0;
// A stream starts by filling the device's queue, with callbacks in a burst:
// until one comes at least this share of a buffer after the one before, the
// timeline starts over at each.
constexpr double kFillingBuffers = 0.5;
// A callback later than this, once the loop has locked, may be the device
// falling behind for good (a sleeping driver whose sleep overran). It is if
// the next callbacks come at least that late, give or take the tolerance.
// A device that instead makes a late callback up, with the next ones early,
// runs on a clock of its own that a late callback does not move; twice, so
// that one callback misjudged does not decide.
constexpr double kStepNs = 1e6;
constexpr double kStepToleranceNs = 0.5e6;
constexpr int kStepCallbacks = 3;  // the late one and two after it
constexpr int kMadeUpToTellOwnClock = 2;
// Lateness is judged against a line through at least this many callbacks;
// one through fewer may be off by more than the tolerance.
constexpr int64_t kJudgedFromCallbacks = 16;
// How far off the nominal rate a fitted line may be; beyond, the fit has
// too few callbacks to tell.
constexpr double kMostRateOff = 0.25;

double Nanoseconds(TDeviceTimeline::TClock::time_point t) {
  return std::chrono::duration<double, std::nano>(t.time_since_epoch()).count();
}
}  // namespace

TDeviceTimeline::TDeviceTimeline(int rate, int bufferFrames)
    : fNominalNsPerFrame(1e9 / rate), fBufferNs(1e9 * bufferFrames / rate) {}

void TDeviceTimeline::Restart(int64_t frame, double now) noexcept {
  fRunning = true;
  fFilling = true;
  fCallbacks = 0;
  fFrame = frame;
  fTime = now;
  fNsPerFrame = fNominalNsPerFrame;
  fFit = TFit{frame, now};
  fStep.reset();
  Fit(frame, now);
}

void TDeviceTimeline::Fit(int64_t frame, double now) noexcept {
  const double f = static_cast<double>(frame - fFit.firstFrame), t = now - fFit.firstNs;
  ++fFit.count;
  fFit.sumF += f;
  fFit.sumT += t;
  fFit.sumFF += f * f;
  fFit.sumFT += f * t;
  const double n = static_cast<double>(fFit.count);
  const double spread = n * fFit.sumFF - fFit.sumF * fFit.sumF;
  double slope = spread > 0 ? (n * fFit.sumFT - fFit.sumF * fFit.sumT) / spread : fNominalNsPerFrame;
  slope = std::clamp(slope, fNominalNsPerFrame * (1 - kMostRateOff), fNominalNsPerFrame * (1 + kMostRateOff));
  fNsPerFrame = slope;
  fTime = fFit.firstNs + (fFit.sumT - slope * fFit.sumF) / n + slope * f;
  fFrame = frame;
  ++fCallbacks;
}

// The device fell behind for good while the line was being fitted: the
// callbacks before the step are moved onto the new phase, so that the line
// keeps its rate instead of tilting towards the step.
void TDeviceTimeline::ShiftFitBefore(const TStepCandidate& step) noexcept {
  const double shift = step.latenessSum / step.callbacks;
  fFit.sumT += shift * static_cast<double>(step.fitCount);
  fFit.sumFT += shift * step.fitSumF;
}

// A late wake-up, made up since: the line should never have taken it in.
void TDeviceTimeline::DropFromFit(const TStepCandidate& step) noexcept {
  const double f = static_cast<double>(step.lateFrame - fFit.firstFrame), t = step.lateNs - fFit.firstNs;
  --fFit.count;
  fFit.sumF -= f;
  fFit.sumT -= t;
  fFit.sumFF -= f * f;
  fFit.sumFT -= f * t;
}

TDeviceTimeline::TStepVerdict TDeviceTimeline::JudgeStep(int64_t frame, double now) noexcept {
  TStepCandidate& step = *fStep;
  const double onOldLine = step.nanoseconds + static_cast<double>(frame - step.frame) * step.nanosecondsPerFrame;
  const double lateness = now - onOldLine;
  if (lateness < step.lateness - kStepToleranceNs) return TStepVerdict::kMadeUp;
  step.latenessSum += lateness;
  if (++step.callbacks < kStepCallbacks) return TStepVerdict::kPending;
  step.steppedTime = onOldLine + step.latenessSum / step.callbacks;
  return TStepVerdict::kStep;
}

void TDeviceTimeline::Follow(int64_t frame, double now) noexcept {
  const double frames = static_cast<double>(frame - fFrame);
  const double predicted = fTime + frames * fNsPerFrame;
  const double error = now - predicted;
  // Second-order loop (F. Adriaensen, "Using a DLL to filter time").
  const double bandwidth = fMakesUpLateness ? kOwnClockBandwidthHz : kSteadyBandwidthHz;
  const double omega = 2 * std::numbers::pi * bandwidth * frames * fNsPerFrame * 1e-9;
  fTime = predicted + std::numbers::sqrt2 * omega * error;
  fNsPerFrame += omega * omega * error / frames;
  fFrame = frame;
  ++fCallbacks;
}

void TDeviceTimeline::OnCallback(int64_t frame, TClock::time_point time) noexcept {
  const double now = Nanoseconds(time);
  const double error = now - (fTime + static_cast<double>(frame - fFrame) * fNsPerFrame);
  const bool inBurst = fFilling && now - fLastCallbackNs < kFillingBuffers * fBufferNs;
  fLastCallbackNs = now;
  if (!fRunning || frame <= fFrame || std::abs(error) > kRestartBuffers * fBufferNs || inBurst) {
    Restart(frame, now);
    Publish({static_cast<double>(fFrame), fTime, fNsPerFrame});
    return;
  }
  fFilling = false;
  const TStepVerdict verdict = fStep ? JudgeStep(frame, now) : TStepVerdict::kNone;
  if (verdict == TStepVerdict::kMadeUp && ++fMadeUpCallbacks >= kMadeUpToTellOwnClock) fMakesUpLateness = true;
  const std::optional<TStepCandidate> step = fStep;
  if (verdict == TStepVerdict::kMadeUp || verdict == TStepVerdict::kStep) fStep.reset();
  if (!fStep && verdict == TStepVerdict::kNone && !fMakesUpLateness && fCallbacks >= kJudgedFromCallbacks &&
      error > kStepNs)
    fStep = TStepCandidate{fFrame, fTime, fNsPerFrame, error, error, 1, 0, frame, now, fFit.count, fFit.sumF};

  if (fCallbacks < kLockingCallbacks) {
    if (verdict == TStepVerdict::kStep) ShiftFitBefore(*step);
    if (verdict == TStepVerdict::kMadeUp) DropFromFit(*step);
    Fit(frame, now);
  } else if (verdict == TStepVerdict::kStep) {
    // The device keeps its rate; only its phase moved.
    fTime = step->steppedTime;
    fNsPerFrame = step->nanosecondsPerFrame;
    fFrame = frame;
    ++fCallbacks;
  } else {
    if (verdict == TStepVerdict::kMadeUp) {
      // The late callback was a late wake-up, which the timeline should not
      // have followed at all.
      fFrame = step->frame;
      fTime = step->nanoseconds;
      fNsPerFrame = step->nanosecondsPerFrame;
    }
    Follow(frame, now);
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
