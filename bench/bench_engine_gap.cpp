// The gap the listener hears. Like the song list does, a handler of the
// successful report waits N ms on the device's clock (N ms of device frames
// from the reported end), then closes, opens the next song and plays it.
// The SDL disk driver writes what was played at its own real-time pace; the
// silence between one tone's last and the next tone's first sample is found
// in that file, 20 times for each N up to 2000 ms and 6 times at 10000 ms
// (about two minutes in all).
//
// The disk driver's clock is its callbacks: it renders a buffer, writes it,
// sleeps about a buffer's time, and so runs a few percent off the nominal
// rate. A frame's time is therefore read from the callback that rendered it
// (recorded by a wrapper around the SDL output, between callbacks at the
// pace of that stretch), which is what a listener of this device would
// hear. The frame count at the nominal rate is shown beside it: the wait
// places the next tone on the device's frames, so it is off only where the
// engine starved, whose starved frames are shown too. The driver writes
// into memory where the system has it (/dev/shm), so that it does not
// wait on a disk.
#include "audio/sdl_output.h"
#include "checked_gap_clock.h"
#include "support/callback_clock.h"
#include "support/gap_report.h"
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

namespace {
struct TInterval {
  int waitMs;
  int gaps;
};
// Fewer gaps at 10000 ms keep that run to a minute.
constexpr TInterval kIntervals[] = {{0, 20}, {500, 20}, {2000, 20}, {10000, 6}};
constexpr int kToneMs = 300;
// A sample is sound above -50 dBFS.
const double kSoundLevel = std::pow(10.0, -50.0 / 20);

struct TGap {
  int64_t frames;
  double heardMs;
  double stallMs;
};

struct TRun {
  std::vector<TGap> gaps;
  double framesPerSecond = 0;
  int rate = 0;
  int64_t starvedBefore = 0, starvedAfter = 0;  // the engine's, at the first play and at the end
  QString waits;                                // how many waits ended past their frame
};

// The silences between the tones, in frames. A tone of `toneFrames` starts
// on a zero crossing, so its frame 0 is silent and its frame 1 is the first
// that sounds; it is skipped whole before looking for the next.
std::vector<std::pair<int64_t, int64_t>> Silences(const QString& path, int channels, int toneFrames) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  const auto* samples = reinterpret_cast<const float*>(bytes.constData());
  const int64_t frames = bytes.size() / static_cast<qsizetype>(sizeof(float) * channels);
  auto sounds = [&](int64_t frame) {
    for (int c = 0; c < channels; ++c)
      if (std::abs(samples[frame * channels + c]) > kSoundLevel) return true;
    return false;
  };
  std::vector<std::pair<int64_t, int64_t>> gaps;
  int64_t previousEnd = -1;
  for (int64_t frame = 0; frame < frames; ++frame) {
    if (!sounds(frame)) continue;
    const int64_t start = frame - 1;
    if (previousEnd >= 0) gaps.push_back({previousEnd, start});
    previousEnd = start + toneFrames;
    frame = previousEnd - 1;
  }
  return gaps;
}

TRun RunGaps(const TInterval& interval, const QString& folder) {
  const int waitMs = interval.waitMs;
  const QString written = folder + QString("/gap-%1.raw").arg(waitMs);
  qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(written));
  TRun run;
  int channels = 0;
  int toneFrames = 0;
  std::vector<std::pair<int64_t, int64_t>> silences;
  {
    auto output = std::make_unique<TCallbackClock>();
    const TCallbackClock& clock = *output;
    TAudioEngine engine(std::move(output));
    engine.Start();
    run.rate = engine.Format().rate;
    channels = engine.Format().channels;
    TToneSpec tone = ToneOf(kToneMs, run.rate, channels);
    tone.frequency = run.rate / 100.0;  // whole cycles of 100 frames
    tone.frames -= tone.frames % 100;
    toneFrames = tone.frames;
    const QString songs[2] = {folder + "/a.wav", folder + "/b.wav"};
    for (const QString& song : songs) WriteTone(song, tone);

    TMediaPlayer player(engine);
    TCheckedGapClock gapClock(engine);
    QEventLoop loop;
    int played = 1;
    QObject::connect(&player, &TMediaPlayer::OnNotify, [&] {
      if (player.NotifyValue() != nvSuccessful) return;
      const auto reported = gapClock.EndMoment(player.NotifyEndFrame());
      if (played == interval.gaps + 1) return loop.quit();
      const std::optional<int64_t> startFrame = gapClock.WaitUntil(reported + std::chrono::milliseconds(waitMs));
      player.Close();
      player.FileName = songs[played++ % 2];
      player.Open();
      player.Play(startFrame);
    });
    player.FileName = songs[0];
    player.Open();
    run.starvedBefore = engine.StarvedFrames();
    player.Play();
    loop.exec();
    // Let the last tone and some silence reach the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run.starvedAfter = engine.StarvedFrames();
    run.waits = gapClock.TakeCount();
    silences = Silences(written, channels, toneFrames);
    for (const auto& [end, start] : silences) {
      const double endSeconds = clock.SecondsOf(end), startSeconds = clock.SecondsOf(start);
      const double stallMs = clock.LongestStallBeforeMs(endSeconds, startSeconds, kStallReachSeconds);
      run.gaps.push_back({start - end, 1000.0 * (startSeconds - endSeconds), stallMs});
    }
    run.framesPerSecond = clock.FramesPerSecond();
  }
  QFile::remove(written);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("SDL_AUDIODRIVER", "disk");
  QCoreApplication app(argc, argv);
  TManualRig folder;
  QTemporaryDir driverFolder(DiskDriverFolder(folder.dir.path()) + "/bench_engine_gap-XXXXXX");
  std::printf("gap heard after waiting N ms from the successful report (SDL disk driver, real-time pace)\n");
  for (const TInterval& interval : kIntervals) {
    const int waitMs = interval.waitMs;
    const TRun run = RunGaps(interval, driverFolder.path());
    if (static_cast<int>(run.gaps.size()) != interval.gaps) {
      std::printf("  N = %d: found %zu gaps in the written file, expected %d\n", waitMs, run.gaps.size(), interval.gaps);
      return 1;
    }
    std::vector<TGapError> heard, atNominal;
    for (const TGap& gap : run.gaps) {
      heard.push_back({gap.heardMs - waitMs, gap.stallMs});
      atNominal.push_back({1000.0 * gap.frames / run.rate - waitMs, gap.stallMs});
    }
    std::printf("N = %d ms, %zu gaps: the driver consumed %.1f frames/s on average (nominal %d);"
                " the engine's starved frames: %lld before, %lld after; %s\n",
                waitMs, run.gaps.size(), run.framesPerSecond, run.rate, static_cast<long long>(run.starvedBefore),
                static_cast<long long>(run.starvedAfter), qPrintable(run.waits));
    PrintGapErrors("heard (driver's clock):", heard);
    PrintGapErrors("frames at nominal rate:", atNominal, false);
  }
  return 0;
}
