#pragma once
// Where the device's frames fall on the steady clock. The audio thread feeds
// in the time of each callback; a delay-locked loop filters out the
// callbacks' scheduling jitter and follows the device clock's drift. A
// driver that paces itself by sleeping falls behind for good when a sleep
// overruns; such a step is taken in within a few callbacks rather than over
// the loop's settling time. Any thread can then ask which frame is being rendered at a
// moment, and when a frame will be.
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
  // Whether the callbacks since a late one confirm that the device fell
  // behind for good; if so, moves the timeline onto the new phase.
  bool TakeInStep(int64_t frame, double now) noexcept;

  // A late callback that may be the start of a step, with the timeline as
  // it stood before it.
  struct TStepCandidate {
    int64_t frame;
    double nanoseconds;
    double nanosecondsPerFrame;
    double lateness;     // of the late callback
    double latenessSum;  // of it and those after it
    int callbacks;
  };

  const double fNominalNsPerFrame;
  const double fBufferNs;

  // Audio thread only.
  bool fRunning = false;
  int64_t fCallbacks = 0;
  int64_t fFrame = 0;      // frame of the last callback
  double fTime = 0;        // its filtered time
  double fNsPerFrame = 0;  // filtered length of a frame
  std::optional<TStepCandidate> fStep;
  bool fMakesUpLateness = false;  // the device has caught up after a late callback

  // Published for readers: a sequence lock over three atomics.
  std::atomic<uint32_t> fSequence{0};
  std::atomic<double> fAnchorFrame{0};
  std::atomic<double> fAnchorNs{0};
  std::atomic<double> fAnchorNsPerFrame{0};
};
