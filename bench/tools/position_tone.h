#pragma once
// A tone whose every stretch tells where in the file it lies, so that the
// first frame a seek leads to can be found in a recording: 100 ms segments,
// each a whole number of cycles of its own period (so each starts and ends
// on a zero crossing) at its own amplitude, near 0.5. Seven periods and 25
// amplitudes repeat together only every 17.5 s; a stretch that spans a
// segment's edge is found at one place in the file only.
#include <QString>
#include <cstdint>
#include <vector>

class TPositionTone {
 public:
  // Throws std::runtime_error when a 100 ms segment at `rate` holds whole
  // cycles of too few periods.
  explicit TPositionTone(int rate);
  double Sample(int64_t frame) const;
  int Rate() const { return fRate; }
  // Writes `seconds` of it, every channel alike, as 32-bit floats.
  void Write(const QString& path, int seconds, int channels) const;

 private:
  int fRate;
  int fSegmentFrames;
  std::vector<int> fPeriods;  // in frames
};

// The period, in frames, of a tone near 480 Hz whose cycle is whole at `rate`.
int WholeCyclePeriod(int rate);
