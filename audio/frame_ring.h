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
#include <algorithm>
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
  // The same, frame i scaled by gain(i).
  template <class TGain>
  int MixInto(float* out, int count, const TGain& gain) noexcept {
    const uint64_t tail = fTail.load(std::memory_order_relaxed);
    count = std::min(count, FilledFrames());
    for (int frame = 0; frame < count; ++frame) {
      const float g = gain(frame);
      const float* from = fSamples.data() + static_cast<size_t>((tail + frame) % fCapacity) * fChannels;
      float* to = out + static_cast<size_t>(frame) * fChannels;
      for (int c = 0; c < fChannels; ++c) to[c] += from[c] * g;
    }
    fTail.store(tail + count, std::memory_order_release);
    return count;
  }
  // Drops up to `count` frames; returns how many.
  int Skip(int count) noexcept;

 private:
  const int fCapacity;
  const int fChannels;
  std::vector<float> fSamples;
  std::atomic<uint64_t> fHead{0};
  std::atomic<uint64_t> fTail{0};
};
