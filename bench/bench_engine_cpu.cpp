// The processor time the whole program spends while songs play through SDL
// (the dummy driver, which paces like a device): idle with the stream open,
// one song, two songs at once. Figures are percent of one core.
#include "audio/sdl_output.h"
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {
constexpr auto kMeasured = std::chrono::seconds(4);
// Longer than everything measured, so no song ends while measured.
constexpr int kSongMs = 15000;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const char* what) {
  const auto wallStart = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  std::this_thread::sleep_for(kMeasured);
  const double cpu = CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("  %-44s %6.3f %% of one core\n", what, 100.0 * cpu / wall);
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("SDL_AUDIODRIVER", "dummy");
  QCoreApplication app(argc, argv);
  TManualRig files;  // only for its folder
  TAudioEngine engine(std::make_unique<TSdlOutput>());
  engine.Start();
  std::printf("CPU while playing through SDL (dummy driver, %d Hz, %d channels, %d-frame buffers)\n",
              engine.Format().rate, engine.Format().channels, engine.Format().bufferFrames);
  Measure("stream open, nothing playing");

  TMediaPlayer list(engine), preview(engine);
  list.FileName = files.Tone("cd.wav", ToneOf(kSongMs, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  list.Open();
  list.Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Measure("one song (44.1 kHz 16-bit, resampled)");

  preview.FileName = files.Tone("preview.wav", ToneOf(kSongMs, engine.Format().rate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  preview.Open();
  preview.Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Measure("two songs (the second at the device's rate)");
  return 0;
}
