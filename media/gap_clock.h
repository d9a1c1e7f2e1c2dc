#pragma once
// The clock the gap between songs is measured on. The program waits on the
// steady clock; tests put in a clock of their own.
#include <chrono>

class TGapClock {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  virtual ~TGapClock() = default;
  virtual TTime Now() const = 0;
  virtual void WaitUntil(TTime moment) = 0;
};

class TSteadyGapClock : public TGapClock {
 public:
  TTime Now() const override;
  void WaitUntil(TTime moment) override;
};
