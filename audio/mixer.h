#pragma once
// The voices that sound, as a fixed set of slots the rendering side walks
// (the output's audio thread, or a command's thread rendering again under
// the output's lock: one at a time, see voice.h).
// A slot is filled only by the engine (empty to voice) and emptied only by
// the rendering side (voice to empty, once the voice is done), so neither
// side ever waits for the other.
#include <array>
#include <atomic>
#include <cstdint>

class TVoice;

class TMixer {
 public:
  // Two players, each with a voice sounding and one fading out of a stop,
  // fit many times over.
  static constexpr int kSlots = 32;

  explicit TMixer(int channels) : fChannels(channels) {}
  // False when every slot is taken.
  bool Add(TVoice* voice);
  // Rendering side: overwrites `out` with the mix of device frames
  // [first, first + frames); marks released the voices that are done and
  // fall silent before `renderedAgainFrom`, the earliest frame that may be
  // rendered again. Returns the frames voices should have played in it and
  // had not decoded in time (each voice's count; silence took their place).
  int64_t Render(float* out, int64_t first, int frames, int64_t renderedAgainFrom) noexcept;

 private:
  const int fChannels;
  std::array<std::atomic<TVoice*>, kSlots> fSlots{};
};
