// The device timeline against callback patterns of real drivers: how far
// the time it gives a frame is from when that frame is really played.
#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

#include "audio/device_timeline.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBufferFrames = 512;
constexpr double kNominalPeriodMs = 1000.0 * kBufferFrames / kRate;
// SDL's disk and dummy drivers sleep a whole number of milliseconds per
// buffer and so run a few percent fast; the timeline must follow that.
constexpr double kSleepingPeriodMs = 10.19;
// Sleeps overrun a little, always late.
constexpr double kSleepOverrunMs = 0.2;
// Long enough for the loop to have locked and narrowed; events at other
// callbacks fall while the first line is being fitted.
constexpr int kEventCallback = 400;
constexpr int kCallbacks = 800;

enum class TPattern {
  kSleeping,          // a sleeping driver, nothing else
  kStep5,             // its sleep overruns by 5 ms once: every later buffer is that late
  kStep2,             // the same by 2 ms
  kLateOnce,          // one callback 5 ms late, the next back on time
  kServerSawtooth,    // a sound server: seven short intervals (8/9 period), one double (16/9)
  kServerBursts,      // three callbacks at once, then a pause of three periods
  kStall,             // a stall of 60 ms, beyond what the loop follows
  kServerStart,       // a server filling its queue: four callbacks at once, then its pace
};

}  // namespace

Q_DECLARE_METATYPE(TPattern)

namespace {

struct TCallbackTimes {
  double periodMs;
  double observedMs;  // when the callback ran
  double heardMs;     // when its first frame is really played
};

// The times of callback k. The played times are the device's steady pace,
// shifted only by a step that the device never makes up.
TCallbackTimes TimesOf(TPattern pattern, int k, int event, std::mt19937& random) {
  std::uniform_real_distribution<double> overrun(0.0, kSleepOverrunMs);
  const double jitter = overrun(random);
  const double meanOverrun = kSleepOverrunMs / 2;
  const bool after = k >= event;
  auto sleeping = [&](double stepMs) {
    const double line = k * kSleepingPeriodMs + (after ? stepMs : 0.0);
    return TCallbackTimes{.periodMs = kSleepingPeriodMs, .observedMs = line + jitter, .heardMs = line + meanOverrun};
  };
  switch (pattern) {
    case TPattern::kSleeping: return sleeping(0);
    case TPattern::kStep5: return sleeping(5);
    case TPattern::kStep2: return sleeping(2);
    case TPattern::kStall: return sleeping(60);
    case TPattern::kLateOnce: {
      TCallbackTimes times = sleeping(0);
      if (k == event) times.observedMs += 5;
      return times;
    }
    case TPattern::kServerSawtooth: {
      // As SDL's PulseAudio output gives them: early by 0..7/9 of a period,
      // 7/18 on average.
      const double line = k * kNominalPeriodMs;
      const double early = (k % 8) * kNominalPeriodMs / 9;
      return {.periodMs = kNominalPeriodMs,
              .observedMs = line - early + jitter,
              .heardMs = line - 7 * kNominalPeriodMs / 18 + meanOverrun};
    }
    case TPattern::kServerStart: {
      const double line = std::max(k - 3, 0) * kNominalPeriodMs;
      return {.periodMs = kNominalPeriodMs, .observedMs = line + jitter, .heardMs = line + meanOverrun};
    }
    case TPattern::kServerBursts: {
      const double line = k * kNominalPeriodMs;
      const double early = (k % 3) * kNominalPeriodMs;
      return {.periodMs = kNominalPeriodMs,
              .observedMs = line - early + jitter,
              .heardMs = line - kNominalPeriodMs + meanOverrun};
    }
  }
  return {};
}

double ErrorMs(const TDeviceTimeline& timeline, int64_t frame, double heardMs) {
  const auto time = timeline.TimeOf(static_cast<double>(frame));
  return std::chrono::duration<double, std::milli>(time->time_since_epoch()).count() - heardMs;
}

}  // namespace

class TestEngineTimeline : public QObject {
  Q_OBJECT
 private slots:
  // From `from` callbacks after the event (at callback `event`) on, the
  // timeline must stay within `boundMs` of what is played; before the
  // event, from callback `settledBy` on, too.
  void followsTheDevice_data() {
    QTest::addColumn<TPattern>("pattern");
    QTest::addColumn<int>("event");
    QTest::addColumn<int>("from");
    QTest::addColumn<double>("boundMs");
    QTest::addColumn<int>("settledBy");
    QTest::newRow("sleeping driver, a few percent fast") << TPattern::kSleeping << kEventCallback << 0 << 0.3 << 300;
    QTest::newRow("a 5 ms step, taken in within three callbacks") << TPattern::kStep5 << kEventCallback << 2 << 0.3 << 300;
    QTest::newRow("a 2 ms step, taken in within three callbacks") << TPattern::kStep2 << kEventCallback << 2 << 0.3 << 300;
    QTest::newRow("one late callback made up is no step") << TPattern::kLateOnce << kEventCallback << 0 << 1.0 << 300;
    QTest::newRow("a server's sawtooth, from the start, is no step and barely followed") << TPattern::kServerSawtooth << kEventCallback << 0 << 0.5 << 64;
    QTest::newRow("a server's bursts are no step, and barely followed") << TPattern::kServerBursts << kEventCallback << 0 << 0.5 << 300;
    QTest::newRow("a long stall starts the timeline over") << TPattern::kStall << kEventCallback << 1 << 0.5 << 300;
    QTest::newRow("a 5 ms step while the first line is fitted") << TPattern::kStep5 << 50 << 2 << 0.3 << 30;
    QTest::newRow("a 5 ms step just before the loop takes over") << TPattern::kStep5 << 97 << 2 << 0.3 << 30;
    QTest::newRow("a late wake-up while the first line is fitted") << TPattern::kLateOnce << 30 << 1 << 0.3 << 20;
    QTest::newRow("a server filling its queue at the start") << TPattern::kServerStart << kEventCallback << 0 << 0.3 << 15;
  }
  void followsTheDevice() {
    QFETCH(TPattern, pattern);
    QFETCH(int, event);
    QFETCH(int, from);
    QFETCH(double, boundMs);
    QFETCH(int, settledBy);
    TDeviceTimeline timeline(kRate, kBufferFrames);
    std::mt19937 random(7);
    double worstBefore = 0, worstAfter = 0;
    int worstAt = 0;
    for (int k = 0; k < kCallbacks; ++k) {
      const TCallbackTimes times = TimesOf(pattern, k, event, random);
      const auto at = std::chrono::duration_cast<TDeviceTimeline::TClock::duration>(
          std::chrono::duration<double, std::milli>(times.observedMs));
      const int64_t frame = int64_t{k} * kBufferFrames;
      timeline.OnCallback(frame, TDeviceTimeline::TClock::time_point(at));
      const double error = std::abs(ErrorMs(timeline, frame, times.heardMs));
      if (k >= settledBy && k < event) worstBefore = std::max(worstBefore, error);
      if (k >= event + from && error > worstAfter) {
        worstAfter = error;
        worstAt = k - event;
      }
    }
    QVERIFY2(worstBefore <= boundMs, qPrintable(QString("%1 ms off before the event").arg(worstBefore)));
    QVERIFY2(worstAfter <= boundMs,
             qPrintable(QString("%1 ms off, %2 callbacks after the event").arg(worstAfter).arg(worstAt)));
  }

  void givesFrameAndTimeOfOneLine() {
    TDeviceTimeline timeline(kRate, kBufferFrames);
    QVERIFY(!timeline.FrameAt(TDeviceTimeline::TClock::now()));
    QVERIFY(!timeline.TimeOf(0));
    const auto start = TDeviceTimeline::TClock::now();
    for (int k = 0; k < 50; ++k)
      timeline.OnCallback(int64_t{k} * kBufferFrames,
                          start + std::chrono::microseconds(std::llround(k * kNominalPeriodMs * 1000)));
    const double frame = 123456.5;
    QVERIFY(std::abs(*timeline.FrameAt(*timeline.TimeOf(frame)) - frame) < 0.01);
  }
};

QTEST_APPLESS_MAIN(TestEngineTimeline)
#include "test_engine_timeline.moc"
