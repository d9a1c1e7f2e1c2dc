#pragma once
// Converts a stream of interleaved float frames from one rate to another
// with libsoxr's linear-phase filter. N input frames become exactly
// ceil(N × out / in) output frames, so lengths stay what the header says,
// and output frame j is the input at j × in / out: the first output frame
// is the first input frame. Equal rates pass through untouched.
//
// Its own buffers are allocated here; soxr sets up its filter on the first
// conversions and may grow its queues now and then. It belongs to the
// feeding side, never to the audio thread.
#include <cstdint>
#include <vector>

struct soxr;

class TRateConverter {
 public:
  TRateConverter(int inRate, int outRate, int channels);
  ~TRateConverter();
  TRateConverter(const TRateConverter&) = delete;
  TRateConverter& operator=(const TRateConverter&) = delete;

  bool IsIdentity() const { return fInRate == fOutRate; }
  // ceil(inputFrames × out / in): what that much input becomes in the end.
  int64_t OutputFramesFor(int64_t inputFrames) const;
  // Converts `frames` more input frames, appending the output to `out`.
  // With `last`, the input ends here and the rest of the output follows.
  void Convert(const float* in, int frames, bool last, std::vector<float>& out);

 private:
  // Hands `frames` input frames to soxr (none and null for its flush) and
  // appends what comes out to `out`, up to `until` output frames in all.
  void Process(const float* in, int64_t frames, int64_t until, std::vector<float>& out);

  const int64_t fInRate;
  const int64_t fOutRate;
  const int fChannels;
  soxr* fSoxr = nullptr;       // none when the rates are the same
  std::vector<float> fChunk;   // soxr's output before it is counted into `out`
  std::vector<float> fHeld;    // the last input frame, repeated after the end
  int64_t fInputFrames = 0;    // input frames received so far
  int64_t fOutputFrames = 0;   // output frames appended so far
  bool fFailed = false;        // soxr reported an error: the rest is silence
};
