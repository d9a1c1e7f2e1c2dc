/*
 * Prints how far measured gaps were off, and how many had a driver stall near an edge.
 */
#include "support/gap_report.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Takes a copy to sort; for an even count it gives the upper middle: {1, -3, 2, 4} becomes {1, 2,
// 3, 4} and yields 3.
double MedianAbs(std::vector<double> values) {
  if (values.empty()) return 0;
  for (double& v : values) v = std::fabs(v);
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double WorstAbs(const std::vector<double>& values) {
  double worst = 0;
  for (double v : values) worst = std::max(worst, std::fabs(v));
  return worst;
}
}  // namespace

// Gaps whose stall passed kCountedStallMs are set apart; the worst of the rest shows the error
// without stalls, and no gaps prints nothing.
void PrintGapErrors(const char* label, const std::vector<TGapError>& gaps, bool stallsKnown) {
  std::vector<double> all, calm;
  double longestStall = 0;
  for (const TGapError& gap : gaps) {
    all.push_back(gap.errorMs);
    if (gap.stallMs > kCountedStallMs)
      longestStall = std::max(longestStall, gap.stallMs);
    else
      calm.push_back(gap.errorMs);
  }
  if (all.empty()) return;
  const auto [low, high] = std::minmax_element(all.begin(), all.end());
  std::printf("  %s median |error| %6.3f ms, worst %6.3f ms (from %+.3f to %+.3f)\n", label, MedianAbs(all),
              WorstAbs(all), *low, *high);
  if (!stallsKnown) return;
  std::printf("    %zu of %zu gaps had the driver stall over %.0f ms within %.0f ms before an edge (longest %.1f ms);"
              " worst of the other %zu: %.3f ms\n",
              all.size() - calm.size(), all.size(), kCountedStallMs, 1000 * kStallReachSeconds, longestStall, calm.size(), WorstAbs(calm));
}

// /dev/shm, when it is a writable folder, keeps the disk driver's writes in memory; else the
// fallback.
QString DiskDriverFolder(const QString& fallback) {
  const QFileInfo memory("/dev/shm");
  return memory.isDir() && memory.isWritable() ? memory.filePath() : fallback;
}
