#pragma once
// The clock the gap between songs is measured on. The program's clock runs
// on the sound device's frames, so that an interval of N ms is N × rate /
// 1000 frames of silence to the listener, whatever the system clock and the
// handler's own steps do; tests put in a clock of their own.
#include <chrono>

class TAudioEngine;

class TGapClock {
 public:
  // Nanoseconds on the clock's own time line.
  using TTime = std::chrono::time_point<TGapClock, std::chrono::nanoseconds>;
  virtual ~TGapClock() = default;
  virtual TTime Now() const = 0;
  virtual void WaitUntil(TTime moment) = 0;
};

// While the output runs, "now" is the frame that a command given now acts
// at, or, while a song's end is being reported, that end's frame; a wait
// ends a few milliseconds before its moment, and the play that follows it
// starts at the moment's frame. With no output running it is the steady
// clock (the output cannot start between a Now and the WaitUntil after it:
// only a play starts it).
class TDeviceGapClock : public TGapClock {
 public:
  explicit TDeviceGapClock(TAudioEngine& engine) : fEngine(engine) {}
  TTime Now() const override;
  void WaitUntil(TTime moment) override;

 private:
  TAudioEngine& fEngine;
};
