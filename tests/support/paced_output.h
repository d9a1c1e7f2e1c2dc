#pragma once
// An output that consumes frames on a thread of its own at the device's
// pace, as a sound card does, so that what only a real device reaches runs
// in tests too: the engine's timeline, its feeder and notifier threads, the
// idle close. It can be lost as a sound server that goes away is, and can
// refuse to open as when no server answers.
#include "audio/audio_output.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TPacedOutput : public TAudioOutput {
 public:
  // Room for this much of the first channel of what is rendered.
  static constexpr int kRecordedSeconds = 60;

  explicit TPacedOutput(int rate = 48000, int channels = 2, int bufferFrames = 480);
  ~TPacedOutput() override;

  // Throws "No sound output available: ..." while opens are refused.
  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override;
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t) override {}

  // The device goes away: no callback renders from here on, and the engine
  // is told `cause` from the output's thread, as a server's loss is.
  void Lose(const char* cause);
  void RefuseOpens(bool refuse) { fRefuseOpens = refuse; }
  bool IsRunning() const { return fRunning.load(); }
  int Opens() const { return fOpens.load(); }
  int Rate() const { return fRate; }
  // The first channel of every frame rendered since the output was made.
  std::vector<float> Recorded() const;

 private:
  void Run();

  const int fRate;
  const int fChannels;
  const int fBufferFrames;
  TOutputClient* fClient = nullptr;
  std::atomic<bool> fRefuseOpens{false};
  std::atomic<int> fOpens{0};
  std::atomic<bool> fRunning{false};
  std::atomic<bool> fQuit{false};
  std::atomic<const char*> fLoseWith{nullptr};
  std::thread fThread;
  std::vector<float> fBuffer;
  std::vector<float> fRecording;  // made up front: the thread never allocates
  std::atomic<size_t> fRecorded{0};
};
