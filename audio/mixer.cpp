/*
 * Claims an empty slot by compare-and-swap; a render zeroes the buffer, has each voice mix in and
 * frees the slots of voices that are done.
 */
#include "audio/mixer.h"

#include "audio/voice.h"

#include <algorithm>

bool TMixer::Add(TVoice* voice) {
  for (auto& slot : fSlots) {
    TVoice* empty = nullptr;
    if (slot.compare_exchange_strong(empty, voice, std::memory_order_acq_rel)) return true;
  }
  return false;
}

int64_t TMixer::Render(float* out, int64_t first, int frames, int64_t renderedAgainFrom) noexcept {
  std::fill_n(out, static_cast<size_t>(frames) * fChannels, 0.0f);
  int64_t starved = 0;
  for (auto& slot : fSlots) {
    TVoice* voice = slot.load(std::memory_order_acquire);
    if (!voice || !voice->MixInto(out, first, frames, starved)) continue;
    // A done voice that falls silent only after the earliest frame that may be rendered again
    // keeps its slot.
    if (voice->SilentFrom() > renderedAgainFrom) continue;
    slot.store(nullptr, std::memory_order_release);
    voice->MarkReleased();
  }
  return starved;
}
