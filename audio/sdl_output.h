#pragma once
#include "audio/audio_output.h"

#include <cstdint>

// The system's sound server through SDL2's audio subsystem: one float stream
// at the device's own rate, opened again after each close.
class TSdlOutput : public TAudioOutput {
 public:
  // Whether to ask the sound server, through the environment of its client
  // library, for a queue of our own length. Asking sets the process's
  // environment: construct it before other threads start.
  enum class TServerQueue { kAsk, kLeave };
  explicit TSdlOutput(TServerQueue queue = TServerQueue::kAsk);
  ~TSdlOutput() override;
  TSdlOutput(const TSdlOutput&) = delete;
  TSdlOutput& operator=(const TSdlOutput&) = delete;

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
