/*
 * Helpers shared by window benchmarks: an event filter that counts paints, a drain of pending
 * events, and the median and worst of measured times. Median and MedianAndWorst sort their own
 * copies before calling SortedMedian, which needs sorted input.
 */
#include "support/window_timing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace {
constexpr int kDrainPasses = 3;

// The median of values already sorted.
double SortedMedian(const std::vector<double>& values) {
  const size_t n = values.size();
  // An odd count takes the middle value; an even count takes the mean of the two middle ones, so
  // {1, 2, 4, 9} gives 3.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

TPaintCounter::TPaintCounter(QWidget* watched) : QObject(watched) { watched->installEventFilter(this); }

bool TPaintCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint) ++Paints;
  // The filter only counts and passes every event on, so the widget still paints.
  return QObject::eventFilter(watched, event);
}

void Drain() {
  for (int pass = 0; pass < kDrainPasses; ++pass) {
    // Posted events first, then everything else, such as timers. Each pass can post more events
    // for the next pass to deliver.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

double Milliseconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point stop) {
  return std::chrono::duration<double, std::milli>(stop - start).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return SortedMedian(values);
}

TSpread MedianAndWorst(std::vector<double> samples) {
  TSpread spread;
  if (samples.empty()) return spread;
  std::sort(samples.begin(), samples.end());
  spread.median = SortedMedian(samples);
  spread.worst = samples.back();
  return spread;
}
