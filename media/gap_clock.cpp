#include "media/gap_clock.h"

#include <thread>

TGapClock::TTime TSteadyGapClock::Now() const { return std::chrono::steady_clock::now(); }

void TSteadyGapClock::WaitUntil(TTime moment) {
  // A sleeper wakes up to a millisecond late on a busy or virtual machine;
  // the last stretch is spent polling so the gap comes out exact.
  constexpr auto kPollingStretch = std::chrono::milliseconds(2);
  if (moment - Now() > kPollingStretch) std::this_thread::sleep_until(moment - kPollingStretch);
  while (Now() < moment) std::this_thread::yield();
}
