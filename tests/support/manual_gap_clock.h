#pragma once
// A gap clock for tests: time stands still until a test or a wait moves it,
// and every wait also advances the manual sound output by the same time.
#include <QList>
#include <functional>

#include "media/gap_clock.h"

class TManualOutput;

class TManualGapClock : public TGapClock {
 public:
  explicit TManualGapClock(TManualOutput* output = nullptr) : fOutput(output) {}
  // Now, whatever the report says: the clock stands still.
  TTime EndMoment(std::optional<int64_t>) const override { return fNow; }
  // Names no frame: the manual output has advanced to the moment, and a
  // play given now starts there.
  std::optional<int64_t> WaitUntil(TTime moment) override;

  // The waits asked for, in milliseconds, in order.
  QList<int> Waits;
  // Called as each wait begins, to look at the program while it waits.
  std::function<void()> OnWait;

 private:
  TManualOutput* fOutput;
  TTime fNow{};
};
