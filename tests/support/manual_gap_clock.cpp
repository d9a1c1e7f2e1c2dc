/*
 * Carries out the manual clock's waits: each is recorded in milliseconds, and one ahead moves the
 * manual output and the clock forward.
 */
#include "support/manual_gap_clock.h"

#include "support/manual_output.h"

std::optional<int64_t> TManualGapClock::WaitUntil(TTime moment) {
  const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(moment - fNow).count());
  Waits.append(ms);
  if (OnWait) OnWait();
  if (ms > 0) {
    if (fOutput) fOutput->Advance(ms);
    fNow = moment;
  }
  return std::nullopt;
}
