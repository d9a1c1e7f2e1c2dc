#include "audio/frame_ring.h"

#include <algorithm>

TFrameRing::TFrameRing(int capacityFrames, int channels)
    : fCapacity(capacityFrames), fChannels(channels), fSamples(static_cast<size_t>(capacityFrames) * channels) {}

int TFrameRing::FreeFrames() const {
  return fCapacity - static_cast<int>(fHead.load(std::memory_order_relaxed) - fTail.load(std::memory_order_acquire));
}

int TFrameRing::Write(const float* frames, int count) {
  const uint64_t head = fHead.load(std::memory_order_relaxed);
  count = std::min(count, FreeFrames());
  for (int done = 0; done < count;) {
    const int at = static_cast<int>((head + done) % fCapacity);
    const int run = std::min(count - done, fCapacity - at);
    std::copy_n(frames + static_cast<size_t>(done) * fChannels, static_cast<size_t>(run) * fChannels,
                fSamples.data() + static_cast<size_t>(at) * fChannels);
    done += run;
  }
  fHead.store(head + count, std::memory_order_release);
  return count;
}

int TFrameRing::FilledFrames() const {
  return static_cast<int>(fHead.load(std::memory_order_acquire) - fTail.load(std::memory_order_relaxed));
}

int TFrameRing::Skip(int count) noexcept {
  count = std::min(count, FilledFrames());
  fTail.store(fTail.load(std::memory_order_relaxed) + count, std::memory_order_release);
  return count;
}
