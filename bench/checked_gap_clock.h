#pragma once
// The song list's gap clock, counting the waits that ended with their frame
// already behind the one a command given now acts at: the play after such a
// wait cannot start on the waited frame and starts late, which no starved
// frame explains.
#include "audio/audio_engine.h"
#include "media/gap_clock.h"

#include <QString>
#include <algorithm>
#include <cmath>

class TCheckedGapClock : public TGapClock {
 public:
  explicit TCheckedGapClock(TAudioEngine& engine) : fEngine(engine), fClock(engine) {}
  TTime Now() const override { return fClock.Now(); }
  void WaitUntil(TTime moment) override {
    fClock.WaitUntil(moment);
    if (!fEngine.IsStarted()) return;
    const int rate = fEngine.Format().rate;
    const auto frame = std::llround(1e-9 * static_cast<double>(moment.time_since_epoch().count()) * rate);
    const int64_t lateFrames = fEngine.CommandFrame() - frame;
    ++fWaits;
    if (lateFrames > 0) ++fLate, fLatestMs = std::max(fLatestMs, 1000.0 * static_cast<double>(lateFrames) / rate);
  }
  // The waits since the last call, and how many ended past their frame.
  QString TakeCount() {
    const QString count = QString::asprintf("%d of %d waits ended past their frame", fLate, fWaits) +
                          (fLate ? QString::asprintf(" (the latest by %.2f ms)", fLatestMs) : QString());
    fWaits = fLate = 0;
    fLatestMs = 0;
    return count;
  }

 private:
  TAudioEngine& fEngine;
  TDeviceGapClock fClock;
  int fWaits = 0, fLate = 0;
  double fLatestMs = 0;
};
