#pragma once
// Where the device's frames fall on the steady clock. The audio thread feeds
// in the time of each callback; a delay-locked loop filters out the
// callbacks' scheduling jitter and follows the device clock's drift. Any
// thread can then ask which frame is being rendered at a moment, and when a
// frame will be.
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

  const double fNominalNsPerFrame;
  const double fBufferNs;

  // Audio thread only.
  bool fRunning = false;
  int64_t fCallbacks = 0;
  int64_t fFrame = 0;      // frame of the last callback
  double fTime = 0;        // its filtered time
  double fNsPerFrame = 0;  // filtered length of a frame

  // Published for readers: a sequence lock over three atomics.
  std::atomic<uint32_t> fSequence{0};
  std::atomic<double> fAnchorFrame{0};
  std::atomic<double> fAnchorNs{0};
  std::atomic<double> fAnchorNsPerFrame{0};
};
