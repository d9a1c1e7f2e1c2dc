#pragma once
// The program's sound output, chosen at each open: the PulseAudio server
// directly when one answers (PipeWire answers for it too) and
// SDL_AUDIODRIVER names no other driver; otherwise SDL2 with whichever
// driver it finds, which also reports clearly when there is none.
#include "audio/pulse_output.h"
#include "audio/sdl_output.h"

class TSystemOutput : public TAudioOutput {
 public:
  TSystemOutput() = default;

  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override { fChosen->Start(); }
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t frame) override {
    if (fChosen) fChosen->RenderAgainFrom(frame);
  }
  std::optional<TUntaken> FirstUntakenFrame() override {
    return fChosen ? fChosen->FirstUntakenFrame() : std::nullopt;
  }

  // Whether the stream open now is the PulseAudio server's own.
  bool IsDirect() const { return fChosen == &fPulse; }
  // The server's underruns of the direct stream so far.
  int64_t ServerUnderruns() const { return fPulse.Underruns(); }

 private:
  // SDL plays only where no server answered us, so what it would ask of a
  // server is moot; and the variable it sets would also replace the buffer
  // sizes of the direct stream.
  TSdlOutput fSdl{TSdlOutput::TServerQueue::kLeave};
  TPulseOutput fPulse;
  TAudioOutput* fChosen = nullptr;
};
