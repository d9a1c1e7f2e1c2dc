// What converting the rate costs the feeder: a minute of stereo converted
// between 44.1 and 48 kHz by TRateConverter alone, in the blocks a voice
// reads, and a voice decoding, converting and handing over a minute of a
// 44.1 kHz WAV file onto a 48 kHz device, beside one at the device's rate.
// Also what a play pays before its first frame: a voice's creation and its
// first 100 ms.
#include "audio/sound_file.h"
#include "audio/voice.h"
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

namespace {
constexpr int kSeconds = 60;
// The block a voice converts at a time.
constexpr int kBlockFrames = 2048;
// Runs of each measurement; the median is reported.
constexpr int kRuns = 5;
// A play decodes this much itself before the voice starts.
constexpr int kPrefillMs = 100;

using TClock = std::chrono::steady_clock;

double MedianMs(const std::function<void()>& run, int runs = kRuns) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = TClock::now();
    run();
    ms.push_back(std::chrono::duration<double, std::milli>(TClock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Two channels of a few tones, so the figures are not those of silence.
std::vector<float> Music(int rate, int seconds) {
  std::vector<float> samples(static_cast<size_t>(rate) * seconds * 2);
  for (size_t frame = 0; frame < samples.size() / 2; ++frame) {
    const double t = static_cast<double>(frame) / rate;
    samples[2 * frame] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 440 * t) + 0.1 * std::sin(2 * std::numbers::pi * 9000 * t));
    samples[2 * frame + 1] = static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * 660 * t) + 0.1 * std::sin(2 * std::numbers::pi * 15000 * t));
  }
  return samples;
}

void ConverterAlone(int inRate, int outRate) {
  const std::vector<float> in = Music(inRate, kSeconds);
  const int frames = static_cast<int>(in.size() / 2);
  std::vector<float> out;
  const double ms = MedianMs([&] {
    TRateConverter converter(inRate, outRate, 2);
    for (int at = 0; at < frames; at += kBlockFrames) {
      out.clear();
      converter.Convert(in.data() + static_cast<size_t>(at) * 2, std::min(kBlockFrames, frames - at), false, out);
    }
    out.clear();
    converter.Convert(nullptr, 0, true, out);
  });
  std::printf("  converter, %2d s stereo %5d -> %5d Hz: %8.1f ms (%.2f %% of real time)\n", kSeconds, inRate, outRate, ms,
              100.0 * ms / (kSeconds * 1000.0));
}

// Feeds a voice and drains its ring as the mixer would, until its end.
void PlayThrough(TVoice& voice, const TDeviceFormat& device) {
  std::vector<float> buffer(static_cast<size_t>(device.bufferFrames) * device.channels);
  int64_t frame = 0;
  bool done = false;
  int64_t starved = 0;  // none: each stretch is decoded before it is drained
  while (!done) {
    voice.Feed();
    do {
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      done = voice.MixInto(buffer.data(), frame, device.bufferFrames, starved);
      frame += device.bufferFrames;
    } while (!done && frame % (device.rate / 10) != 0);
  }
}

void WholeVoice(TManualRig& rig, int fileRate, const TDeviceFormat& device) {
  TToneSpec tone = ToneOf(kSeconds * 1000, fileRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const QString path = rig.Tone(QString("minute-%1.wav").arg(fileRate), tone);
  const double ms = MedianMs([&] {
    TVoice voice(TSoundFile::Open(path, TSoundFile::kAnyKind), 0, device, 0);
    PlayThrough(voice, device);
  });
  std::printf("  voice, %2d s of a 16-bit %5d Hz WAV on %5d Hz: %8.1f ms (%.2f %% of real time)\n", kSeconds, fileRate,
              device.rate, ms, 100.0 * ms / (kSeconds * 1000.0));
  const double startMs = MedianMs([&] {
    TVoice voice(TSoundFile::Open(path, TSoundFile::kAnyKind), 0, device, 0);
    voice.Feed(device.rate * kPrefillMs / 1000);
  }, 4 * kRuns + 1);
  std::printf("  a play's own share (open, create, first %d ms): %.3f ms\n", kPrefillMs, startMs);
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("Rate conversion in the feeder (median of %d runs)\n", kRuns);
  ConverterAlone(44100, 48000);
  ConverterAlone(48000, 44100);
  TManualRig rig;
  TDeviceFormat device;
  device.rate = 48000;
  device.channels = 2;
  WholeVoice(rig, 44100, device);
  WholeVoice(rig, 48000, device);
  return 0;
}
