#pragma once
// How the gap benchmarks summarise their gaps: the error of each gap heard
// against the interval waited, beside how long the output driver stalled
// in the stretch before one of the gap's edges. SDL's disk driver paces
// itself by sleeping, so a stall of the machine sets every later frame
// later: a sound placed in the tens of milliseconds before the stall moves
// by all of it, and one placed while the engine's timeline is still taking
// the step in moves by what remains of it.
#include <QString>
#include <vector>

struct TGapError {
  double errorMs;  // gap heard minus the interval
  double stallMs;  // the driver's longest stall within reach of either edge
};

// A stall above this is counted as one.
constexpr double kCountedStallMs = 1.0;
// How long before an edge a stall can move it: the distance at which the
// engine places a command (about 30 ms), and the three callbacks its
// timeline takes to take in a step of a sleeping driver's clock.
constexpr double kStallReachSeconds = 0.07;

// Median and worst |error| and their span; with `stallsKnown`, also the
// worst of the gaps that no stall touched.
void PrintGapErrors(const char* label, const std::vector<TGapError>& gaps, bool stallsKnown = true);

// Where SDL's disk driver should write: memory where the system has it
// (/dev/shm), so that the driver never waits on a disk, else `fallback`.
QString DiskDriverFolder(const QString& fallback);
