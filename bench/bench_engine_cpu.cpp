// The processor time the whole program spends while songs play through the
// program's own choice of output (straight to a sound server when one
// answers; bench/server_cpu.sh runs it against a PulseAudio server), then
// through SDL (the dummy driver, which paces like a device, or the one
// SDL_AUDIODRIVER names): idle with the stream open, one song that is
// converted to the device's rate, one at the device's rate, both at once,
// and idle from 10 s after a Stop, when the output has closed. Figures are
// percent of one core. SDL's own audio thread, measured with a callback that
// only writes silence, is part of every SDL figure but the last; the rest is
// the engine's. The event loop runs throughout, as in the program.
#include "audio/sdl_output.h"
#include "audio/system_output.h"
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <SDL2/SDL.h>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {
constexpr auto kMeasured = std::chrono::seconds(4);
// A command's own work (a play starts once its handler returns to the
// event loop, and decodes and renders its first frames) is left out.
constexpr auto kSettle = std::chrono::milliseconds(300);
// Longer than everything measured, so no song ends while measured.
constexpr int kSongMs = 15000;
// Past the time an idle output takes to close.
constexpr auto kAfterStop = std::chrono::seconds(10);

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for `duration`, as the program's window would.
void RunEventLoop(std::chrono::milliseconds duration) {
  QEventLoop loop;
  QTimer::singleShot(duration, &loop, &QEventLoop::quit);
  loop.exec();
}

double Measure(const char* what) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  RunEventLoop(kMeasured);
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("  %-44s %6.3f %% of one core\n", what, 100.0 * cpu / wall);
  return 100.0 * cpu / wall;
}

// A device of the engine's format with a callback that writes silence.
void MeasureBareSdl() {
  SDL_InitSubSystem(SDL_INIT_AUDIO);
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;
  want.callback = [](void*, Uint8* stream, int bytes) { std::memset(stream, 0, static_cast<size_t>(bytes)); };
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  SDL_PauseAudioDevice(device, 0);
  Measure("SDL alone (a callback writing silence)");
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The program on `output`: idle with the stream open, one song, two, and
// idle 10 s after a Stop.
// `describe` says, once the stream is open, which output it went to.
void MeasureEngine(std::unique_ptr<TAudioOutput> output, const TManualRig& files,
                   const std::function<const char*()>& describe) {
  TAudioEngine engine(std::move(output));
  engine.Start();
  std::printf("  the engine's stream, %s: %d Hz, %d channels, %d-frame buffers\n", describe(), engine.Format().rate,
              engine.Format().channels, engine.Format().bufferFrames);
  Measure("stream open, nothing playing");

  TMediaPlayer list(engine), preview(engine);
  const int otherRate = engine.Format().rate == 44100 ? 48000 : 44100;
  list.FileName = files.PathOf("other_rate.wav");
  WriteTone(list.FileName, ToneOf(kSongMs, otherRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  list.Open();
  list.Play();
  RunEventLoop(kSettle);
  Measure(otherRate == 44100 ? "one song (44.1 kHz 16-bit, converted)" : "one song (48 kHz 16-bit, converted)");

  list.PauseToggle();
  preview.FileName = files.PathOf("device_rate.wav");
  WriteTone(preview.FileName, ToneOf(kSongMs, engine.Format().rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  preview.Open();
  preview.Play();
  RunEventLoop(kSettle);
  Measure("one song at the device's rate (16-bit)");

  list.PauseToggle();
  RunEventLoop(kSettle);
  Measure("both songs at once");

  list.Stop();
  preview.Stop();
  RunEventLoop(kAfterStop);
  Measure(engine.IsStarted() ? "10 s after a Stop (the output is still open)" : "10 s after a Stop (the output closed)");
}
}  // namespace

int main(int argc, char** argv) {
  // The dummy driver unless another is asked for, e.g. SDL_AUDIODRIVER=pulseaudio
  // with a sound server running.
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QCoreApplication app(argc, argv);
  TManualRig files;  // only for its folder
  // The program's own choice first, which speaks to a sound server directly
  // when one answers: SDL's output, measured after it, asks the server for
  // a queue of its own through the environment, which every later stream
  // of the process would take.
  std::printf("CPU of the program's own output\n");
  {
    auto system = std::make_unique<TSystemOutput>();
    const TSystemOutput& chosen = *system;
    MeasureEngine(std::move(system), files,
                  [&chosen] { return chosen.IsDirect() ? "straight to the sound server" : "through SDL"; });
  }

  std::printf("CPU while playing through SDL's %s driver\n", qgetenv("SDL_AUDIODRIVER").constData());
  MeasureBareSdl();
  MeasureEngine(std::make_unique<TSdlOutput>(), files, [] { return "through SDL"; });
  return 0;
}
