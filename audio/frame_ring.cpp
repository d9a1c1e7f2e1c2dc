/*
 * Head, tail and the freed mark count frames without ever wrapping; only a slot index is taken
 * modulo the capacity. The storage holds the asked capacity plus the kept frames, and the producer
 * may write only up to fFreedUpTo, which trails the furthest tail by fKept, so frames just read
 * survive until Rewind can no longer reach them.
 */
#include "audio/frame_ring.h"

#include <algorithm>

// Example: 1024 frames, 2 channels, 256 kept: 1280 slots, 2560 floats.
TFrameRing::TFrameRing(int capacityFrames, int channels, int keptFrames)
    : fCapacity(capacityFrames + keptFrames),
      fChannels(channels),
      fKept(keptFrames),
      fSamples(static_cast<size_t>(fCapacity) * channels) {}

int TFrameRing::FreeFrames() const {
  // Example: head 1500, freed up to 300, capacity 1280: 80 frames free.
  return fCapacity - static_cast<int>(fHead.load(std::memory_order_relaxed) - fFreedUpTo.load(std::memory_order_acquire));
}

int TFrameRing::Write(const float* frames, int count) {
  const uint64_t head = fHead.load(std::memory_order_relaxed);
  count = std::min(count, FreeFrames());
  for (int done = 0; done < count;) {
    const int at = static_cast<int>((head + done) % fCapacity);
    // A run stops at the storage's end; the next starts at slot 0.
    const int run = std::min(count - done, fCapacity - at);
    std::copy_n(frames + static_cast<size_t>(done) * fChannels, static_cast<size_t>(run) * fChannels,
                fSamples.data() + static_cast<size_t>(at) * fChannels);
    done += run;
  }
  // Published only after the copy, so the consumer's acquire load sees the samples.
  fHead.store(head + count, std::memory_order_release);
  return count;
}

int TFrameRing::FilledFrames() const {
  return static_cast<int>(fHead.load(std::memory_order_acquire) - fTail.load(std::memory_order_relaxed));
}

int TFrameRing::Skip(int count) noexcept {
  count = std::min(count, FilledFrames());
  Advanced(fTail.load(std::memory_order_relaxed) + count);
  return count;
}

int TFrameRing::Rewind(int count) noexcept {
  const uint64_t tail = fTail.load(std::memory_order_relaxed);
  // Only frames the producer cannot have written over since they were read.
  const uint64_t earliest = fFurthestTail > static_cast<uint64_t>(fKept) ? fFurthestTail - fKept : 0;
  // Example: tail 1000, furthest 1100, kept 256: earliest 844, so at most 156 frames.
  count = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(std::max(count, 0)), tail - std::min(tail, earliest)));
  fTail.store(tail - static_cast<uint64_t>(count), std::memory_order_release);
  return count;
}

void TFrameRing::Advanced(uint64_t tail) noexcept {
  fTail.store(tail, std::memory_order_release);
  // Re-reading frames after a Rewind frees nothing new.
  if (tail <= fFurthestTail) return;
  fFurthestTail = tail;
  if (tail > static_cast<uint64_t>(fKept)) fFreedUpTo.store(tail - fKept, std::memory_order_release);
}
