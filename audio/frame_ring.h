#pragma once
// A single-producer single-consumer ring of interleaved float frames.
//
//   [ tail ............ head )   frames written, not yet read
//   ^ consumer reads here   ^ producer writes here
//
// The producer (the feeding thread) owns `head` and the free part; the
// consumer (the audio thread) owns `tail` and the filled part. Each side
// publishes its counter with release and reads the other's with acquire, so
// neither ever waits.
#include <atomic>
#include <cstdint>
#include <vector>

class TFrameRing {
 public:
  TFrameRing(int capacityFrames, int channels);

  // Producer side.
  int FreeFrames() const;
  int Write(const float* frames, int count);

  // Consumer side.
  int FilledFrames() const;
  // Adds up to `count` frames into `out` (mixing); returns how many.
  int MixInto(float* out, int count) noexcept;
  // Drops up to `count` frames; returns how many.
  int Skip(int count) noexcept;

 private:
  const int fCapacity;
  const int fChannels;
  std::vector<float> fSamples;
  std::atomic<uint64_t> fHead{0};
  std::atomic<uint64_t> fTail{0};
};
