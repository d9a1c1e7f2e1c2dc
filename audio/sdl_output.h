#pragma once
// The system's sound server through SDL2's audio subsystem, or whatever
// driver SDL_AUDIODRIVER names (dummy, disk, alsa...): one float stream at
// the device's own rate, opened again after each close. SDL2 itself is in
// the program's SDL module (audio/sdl/, audio/program_modules.h), loaded at
// the first open; when it cannot be loaded, the open fails as one with no
// device does, in words that name the module and what the loader said.
//
// Threads: as every TAudioOutput; the module is loaded by Open.
#include "audio/audio_output.h"

#include <memory>

class TProgramModule;

class TSdlOutput : public TAudioOutput {
 public:
  // Whether to ask the sound server, through the environment of its client
  // library, for a queue of our own length. Asking sets the process's
  // environment: construct it before other threads start.
  enum class TServerQueue { kAsk, kLeave };
  explicit TSdlOutput(TServerQueue queue = TServerQueue::kAsk);
  // The same with SDL2's side from `module`.
  TSdlOutput(TServerQueue queue, TProgramModule& module);
  ~TSdlOutput() override;
  TSdlOutput(const TSdlOutput&) = delete;
  TSdlOutput& operator=(const TSdlOutput&) = delete;

  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override { fAudio->Start(); }
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t) override {}

 private:
  TProgramModule& fModule;
  std::unique_ptr<TAudioOutput> fAudio;  // SDL2's, made by the first open
};
