#pragma once
// The program's sound output, chosen at each open: the outputs of the list
// in system_output.cpp are tried in its order, each where it is wanted, and
// the first that opens plays. Today that is the PulseAudio server directly
// when one answers (PipeWire answers for it too) and SDL_AUDIODRIVER names
// no other driver; otherwise SDL2 with whichever driver it finds, which
// also reports clearly when there is none.
//
// Threads: as every TAudioOutput (audio_output.h): Open, Start and Close
// on the engine's thread; RenderAgainFrom and FirstUntakenFrame as the
// chosen output allows them.
#include "audio/audio_output.h"

#include <memory>
#include <vector>

class TSystemOutput : public TAudioOutput {
 public:
  TSystemOutput();
  ~TSystemOutput() override;

  // Throws the last output's error when none opens.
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
  bool IsDirect() const;
  // The server's underruns of the direct stream so far.
  int64_t ServerUnderruns() const;

  // One output of the list, and whether it is to be tried at this open.
  struct TCandidate {
    std::unique_ptr<TAudioOutput> output;
    bool (*wanted)();
  };

 private:
  std::vector<TCandidate> fCandidates;
  TAudioOutput* fChosen = nullptr;
};
