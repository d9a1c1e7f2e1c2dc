#pragma once
// SDL2's side of TSdlOutput (audio/sdl_output.h), in the module that the
// program loads at the first open of an SDL output: the system's sound
// server, or whatever driver SDL_AUDIODRIVER names, through SDL2's audio
// subsystem; one float stream at the device's own rate, opened again after
// each close.
#include "audio/audio_output.h"

#include <cstdint>

class TSdlAudio final : public TAudioOutput {
 public:
  TSdlAudio();
  ~TSdlAudio() override;
  TSdlAudio(const TSdlAudio&) = delete;
  TSdlAudio& operator=(const TSdlAudio&) = delete;

  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override;
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t) override {}

 private:
  static void Callback(void* self, uint8_t* stream, int bytes);

  TOutputClient* fClient = nullptr;
  bool fSubsystemUp = false;
  uint32_t fDevice = 0;
  int fChannels = 2;
  bool fLost = false;  // the audio thread's, once open
};
