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
  TTime EndMoment(std::optional<int64_t> endFrame) const override { return fClock.EndMoment(endFrame); }
  std::optional<int64_t> WaitUntil(TTime moment) override {
    const std::optional<int64_t> frame = fClock.WaitUntil(moment);
    if (!frame) return frame;
    const int rate = fEngine.Format().rate;
    const int64_t lateFrames = fEngine.CommandFrame() - *frame;
    ++fWaits;
    if (lateFrames > 0) ++fLate, fLatestMs = std::max(fLatestMs, 1000.0 * static_cast<double>(lateFrames) / rate);
    return frame;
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
