#pragma once
// The clock the gap between songs is measured on. The program's clock runs
// on the sound device's frames, so that an interval of N ms is N × rate /
// 1000 frames of silence to the listener, whatever the system clock and the
// handler's own steps do; tests put in a clock of their own.
//
// A gap goes: the song's end report names the device frame its song ends
// at (TMediaPlayer::NotifyEndFrame); EndMoment makes that a moment on the
// clock; WaitUntil waits for the moment plus the interval and returns the
// device frame it stands for; Play starts the next song at that frame.
#include <chrono>
#include <cstdint>
#include <optional>

class TAudioEngine;

class TGapClock {
 public:
  // Nanoseconds on the clock's own time line.
  using TTime = std::chrono::time_point<TGapClock, std::chrono::nanoseconds>;
  virtual ~TGapClock() = default;
  // The moment a song ended: `endFrame`, the device frame its end report
  // names, on a clock that runs on the device's frames; else now.
  virtual TTime EndMoment(std::optional<int64_t> endFrame) const = 0;
  // Returns at `moment`, with the device frame a play must start at to
  // start at the moment, where the clock can name one; with none, a play
  // given now starts as soon as it can.
  virtual std::optional<int64_t> WaitUntil(TTime moment) = 0;
};

// While the output runs, a moment is a device frame: a song's end is the
// frame its report names (however late or early the handler runs), or,
// with none named, the frame a command given now acts at; a wait ends a few
// milliseconds before its frame and returns it. With no output running it
// is the steady clock and names no frame (the output cannot start between
// an EndMoment and the WaitUntil after it: only a play starts it).
class TDeviceGapClock : public TGapClock {
 public:
  explicit TDeviceGapClock(TAudioEngine& engine) : fEngine(engine) {}
  TTime EndMoment(std::optional<int64_t> endFrame) const override;
  std::optional<int64_t> WaitUntil(TTime moment) override;

 private:
  TAudioEngine& fEngine;
};
