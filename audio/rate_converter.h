#pragma once
// Converts a stream of interleaved float frames from one rate to another by
// four-point (Catmull-Rom) interpolation. N input frames become exactly
// ceil(N × out / in) output frames, so lengths stay what the header says.
#include <cstdint>
#include <vector>

class TRateConverter {
 public:
  TRateConverter(int inRate, int outRate, int channels);
  bool IsIdentity() const { return fInRate == fOutRate; }
  // Converts `frames` more input frames, appending the output to `out`.
  // With `last`, the input ends here and the rest of the output follows.
  void Convert(const float* in, int frames, bool last, std::vector<float>& out);

 private:
  float InputSample(int64_t frame, int channel) const;

  int64_t fInRate;
  int64_t fOutRate;
  int fChannels;
  std::vector<float> fHistory;  // input frames from fHistoryStart on
  int64_t fHistoryStart = 0;
  int64_t fInputFrames = 0;     // input frames received so far
  int64_t fNextOutput = 0;
};
