#pragma once
// A single-producer single-consumer ring of interleaved float frames.
//
//   [ kept ...... tail ............ head )
//                ^ consumer reads here  ^ producer writes here
//
// The producer (the feeding thread) owns `head` and the free part; the
// consumer (the rendering side, see voice.h) owns `tail` and the filled part. Each side
// publishes its counter with release and reads the other's with acquire, so
// neither ever waits. The last `keptFrames` frames read stay in the ring, so
// the consumer can step back over them and read them again.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

class TFrameRing {
 public:
  // `capacityFrames` beyond the frames kept behind the reader.
  TFrameRing(int capacityFrames, int channels, int keptFrames = 0);

  // Producer side.
  int FreeFrames() const;
  int Write(const float* frames, int count);

  // Consumer side.
  int FilledFrames() const;
  // Adds up to `count` frames into `out` (mixing), frame i scaled by
  // gain(i); returns how many.
  template <class TGain>
  int MixInto(float* out, int count, const TGain& gain) noexcept {
    const uint64_t tail = fTail.load(std::memory_order_relaxed);
    count = std::min(count, FilledFrames());
    for (int done = 0; done < count;) {
      const int at = static_cast<int>((tail + done) % fCapacity);
      const int run = std::min(count - done, fCapacity - at);
      const float* from = fSamples.data() + static_cast<size_t>(at) * fChannels;
      float* to = out + static_cast<size_t>(done) * fChannels;
      for (int frame = 0; frame < run; ++frame) {
        const float g = gain(done + frame);
        for (int c = 0; c < fChannels; ++c) to[frame * fChannels + c] += from[frame * fChannels + c] * g;
      }
      done += run;
    }
    Advanced(tail + count);
    return count;
  }
  int MixInto(float* out, int count) noexcept {
    return MixInto(out, count, [](int) { return 1.0f; });
  }
  // Drops up to `count` frames; returns how many.
  int Skip(int count) noexcept;
  // Steps back over up to `count` frames read before, as far as the ring
  // keeps them; returns how many.
  int Rewind(int count) noexcept;

 private:
  // The reader has moved on to `tail`; what lies more than the kept frames
  // behind the furthest it has been is free again.
  void Advanced(uint64_t tail) noexcept;

  const int fCapacity;
  const int fChannels;
  const int fKept;
  std::vector<float> fSamples;
  std::atomic<uint64_t> fHead{0};
  std::atomic<uint64_t> fTail{0};
  uint64_t fFurthestTail = 0;            // consumer side
  std::atomic<uint64_t> fFreedUpTo{0};  // published by the consumer
};
