#pragma once
// Where the device's frames fall on the steady clock. The audio thread feeds
// in the time of each callback; a line fitted through the first ones, then
// a delay-locked loop, filter out the callbacks' scheduling jitter and
// follow the device clock's drift. Two kinds of device are told apart by
// what follows a late callback: a driver that paces itself by sleeping
// falls behind for good, and the timeline takes that step in within a few
// callbacks; a device on a clock of its own (a sound server, a sound card)
// makes it up, and is followed by a narrow loop. Any thread can then ask
// which frame is being rendered at a moment, and when a frame will be.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>

class TDeviceTimeline {
 public:
  using TClock = std::chrono::steady_clock;

  TDeviceTimeline(int rate, int bufferFrames);

  // Audio thread, at the start of each callback that renders from `frame`.
  void OnCallback(int64_t frame, TClock::time_point now) noexcept;

  // Any thread. Nothing until the first callbacks have come.
  std::optional<double> FrameAt(TClock::time_point time) const;
  std::optional<TClock::time_point> TimeOf(double frame) const;

 private:
  struct TAnchor {
    double frame;
    double nanoseconds;  // since the clock's epoch
    double nanosecondsPerFrame;
  };
  std::optional<TAnchor> Read() const;
  void Publish(const TAnchor& anchor) noexcept;
  void Restart(int64_t frame, double now) noexcept;
  // Takes one more callback into the line fitted since the restart.
  void Fit(int64_t frame, double now) noexcept;
  // What the callbacks since a late one tell: nothing yet, that it was made
  // up (a late wake-up), or that the device fell behind for good.
  enum class TStepVerdict { kNone, kPending, kMadeUp, kStep };
  TStepVerdict JudgeStep(int64_t frame, double now) noexcept;
  // One step of the loop towards this callback.
  void Follow(int64_t frame, double now) noexcept;

  // Sums of the least-squares line through the callbacks since a restart,
  // in frames and nanoseconds from its first one.
  struct TFit {
    int64_t firstFrame = 0;
    double firstNs = 0;
    int64_t count = 0;
    double sumF = 0, sumT = 0, sumFF = 0, sumFT = 0;
  };

  // A late callback that may be the start of a step, with the timeline as
  // it stood before it.
  struct TStepCandidate {
    int64_t frame;
    double nanoseconds;
    double nanosecondsPerFrame;
    double lateness;     // of the late callback
    double latenessSum;  // of it and those after it
    int callbacks;
    double steppedTime;  // of the callback that confirmed the step, on the new phase
    // The late callback itself, and the fitted line's sums before it.
    int64_t lateFrame;
    double lateNs;
    int64_t fitCount;
    double fitSumF;
  };
  void ShiftFitBefore(const TStepCandidate& step) noexcept;
  void DropFromFit(const TStepCandidate& step) noexcept;

  const double fNominalNsPerFrame;
  const double fBufferNs;

  // Audio thread only.
  bool fRunning = false;
  bool fFilling = false;         // no callback has come at the device's pace yet
  double fLastCallbackNs = 0;
  int64_t fCallbacks = 0;        // since the restart
  TFit fFit;
  int64_t fFrame = 0;      // frame of the last callback
  double fTime = 0;        // its filtered time
  double fNsPerFrame = 0;  // filtered length of a frame
  std::optional<TStepCandidate> fStep;
  int fMadeUpCallbacks = 0;
  bool fMakesUpLateness = false;  // the device has caught up after a late callback: it has a clock of its own

  // Published for readers: a sequence lock over three atomics.
  std::atomic<uint32_t> fSequence{0};
  std::atomic<double> fAnchorFrame{0};
  std::atomic<double> fAnchorNs{0};
  std::atomic<double> fAnchorNsPerFrame{0};
};
