#pragma once
// What the benchmarks that time actions through the shown window share: a
// count of a widget's paints, the drain of the events an action caused, and
// the median and worst of the times measured.
#include <QObject>
#include <chrono>
#include <vector>

class QEvent;
class QWidget;

// Counts the paint events of the widget it watches, to show that the timed
// regions include the view's painting. The widget owns it.
class TPaintCounter : public QObject {
 public:
  explicit TPaintCounter(QWidget* watched);
  int Paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Delivers the events an action caused and the ones those cause in turn:
// the view's delayed layout runs on a zero timer, and the repaint it asks
// for is a posted event of its own, so one pass would leave the painting
// for later. Three passes leave nothing behind.
void Drain();

double Milliseconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point stop);

// The median of the values; 0 for none.
double Median(std::vector<double> values);

struct TSpread {
  double median = 0;
  double worst = 0;
};

// The median and the largest of the samples; both 0 for none.
TSpread MedianAndWorst(std::vector<double> samples);
