// The gap the user hears between songs, through the whole program: the
// window's handlers, the engine and SDL2's disk driver at its real-time pace.
// Plays a list of ten one-second tones at intervals 0, 500 and 2000 ms, and
// its last six at 10000 ms (about two minutes in all), and prints the
// audible gap minus the interval, median and worst, beside the engine's
// starved frames: the gap is placed on the device's frames, so the gap in
// frames is the interval exactly unless a voice starved.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "audio/audio_engine.h"
#include "audio/sdl_output.h"
#include "support/callback_clock.h"
#include "support/gap_report.h"
#include "checked_gap_clock.h"
#include "settings/settings_file.h"
#include "support/scripted_messages.h"
#include "support/sound_segments.h"
#include "widgets/list_box.h"
#include <sndfile.h>
#include <QDir>
#include <QFile>
#include <chrono>
#include "widgets/directory_list_box.h"
#include "widgets/spin_edit.h"

namespace {

constexpr int kSongs = 10;
constexpr int kToneRate = 48000;
struct TRun {
  int interval;
  int firstSong;  // the run plays from this song to the list's end
};
// Fewer songs at 10000 ms keep that run under a minute.
constexpr TRun kRuns[] = {{0, 0}, {500, 0}, {2000, 0}, {10000, 4}};
// Between two runs the output plays silence for longer than any interval,
// which tells the runs apart in the recording.
constexpr int kPauseBetweenRunsMs = 3000;
constexpr double kSilence = 0.003;  // -50 dBFS

// Tone k is a 500 Hz square wave of its own level, never zero while it
// sounds, so that even songs played back to back can be told apart.
double LevelOf(int song) { return 0.1 + 0.04 * song; }

void WriteSquareTone(const QString& path, int song) {
  SF_INFO info{};
  info.samplerate = kToneRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  std::vector<float> samples(2 * kToneRate);
  for (int f = 0; f < kToneRate; ++f)
    samples[2 * f] = samples[2 * f + 1] = static_cast<float>((f / 48) % 2 ? -LevelOf(song) : LevelOf(song));
  sf_writef_float(file, samples.data(), kToneRate);
  sf_close(file);
}

struct TBlock {
  int song;
  long start, end;  // frames
};

// The stretches of one tone each, in order.
std::vector<TBlock> FindTones(const std::vector<float>& samples, int channels) {
  std::vector<TBlock> blocks;
  const long frames = static_cast<long>(samples.size()) / channels;
  for (long f = 0; f < frames; ++f) {
    const double level = std::fabs(samples[f * channels]);
    if (level < kSilence) continue;
    const int song = static_cast<int>(std::lround((level - 0.1) / 0.04));
    if (!blocks.empty() && blocks.back().song == song && blocks.back().end == f)
      blocks.back().end = f + 1;
    else
      blocks.push_back({song, f, f + 1});
  }
  return blocks;
}

struct TRunCounts {
  int64_t starvedBefore, starvedAfter;  // the engine's starved frames
  QString waits;                        // how many waits ended past their frame
};

TRunCounts RunList(TFormMain& form, const TAudioEngine& engine, TCheckedGapClock& clock, const TRun& run) {
  form.SpinInterval->setValue(run.interval);
  form.ListSong->SetItemIndex(run.firstSong);
  const int64_t before = engine.StarvedFrames();
  form.ButtonPlayClick();
  // The list has ended when Stop is disabled again.
  while (form.ButtonStop->isEnabled()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  QTest::qWait(kPauseBetweenRunsMs);
  return {before, engine.StarvedFrames(), clock.TakeCount()};
}

}  // namespace

int main(int argc, char** argv) {
  QTemporaryDir folder(DiskDriverFolder(QDir::tempPath()) + "/bench_playlist_gap-XXXXXX");
  folder.setAutoRemove(std::getenv("BENCH_KEEP") == nullptr);
  const QString raw = folder.path() + "/output.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", QFile::encodeName(raw).constData(), 1);
  QApplication application(argc, argv);

  for (int i = 0; i < kSongs; ++i) {
    WriteSquareTone(folder.path() + QString("/tone%1.wav").arg(i), i);
  }
  // The window reads its settings from the folder it starts in.
  QDir::setCurrent(folder.path());
  SaveSettings(SettingsPath(folder.path()), folder.path(), 0);

  auto output = std::make_unique<TCallbackClock>();
  const TCallbackClock& callbacks = *output;
  TAudioEngine engine(std::move(output));
  TScriptedMessages messages;
  TCheckedGapClock clock(engine);
  TFormMain form(engine, messages, clock);
  form.show();
  form.DirectoryList->SetDirectory(folder.path());
  form.AddAllClick();
  std::vector<TRunCounts> counts;
  for (const TRun& run : kRuns) counts.push_back(RunList(form, engine, clock, run));
  if (!messages.Shown.isEmpty()) {
    std::fprintf(stderr, "bench_playlist_gap: %s\n", messages.Shown.first().text.toLocal8Bit().constData());
    return 1;
  }

  const TDeviceFormat format = engine.Format();
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(raw, channels, rate, format.rate, format.channels);
  const std::vector<TBlock> tones = FindTones(samples, channels);
  // The disk driver's frames do not come at the nominal rate: a frame sounds
  // when the callback that rendered it came, which is what a listener of
  // this device would hear.
  const double paceRate = callbacks.FramesPerSecond();
  std::printf("playlist gap through the window, SDL disk driver at real-time pace, %d Hz nominal,"
              " %.1f frames/s paced\n", rate, paceRate);
  std::printf("aim: median error <= 0.5 ms, worst <= 2 ms\n");
  size_t expected = 0;
  for (const TRun& run : kRuns) expected += kSongs - run.firstSong;
  if (tones.size() != expected) {
    std::printf("found %zu tones in the output, expected %zu\n", tones.size(), expected);
    return 1;
  }
  std::printf("errors: the gap as the driver's callbacks timed it, minus the interval, and the gap in frames\n"
              "at the nominal rate, minus the interval\n");
  size_t first = 0;  // the run's first tone
  for (size_t run = 0; run < std::size(kRuns); ++run) {
    const int interval = kRuns[run].interval;
    std::vector<TGapError> errors, nominalErrors;
    for (int i = kRuns[run].firstSong; i < kSongs; ++i, ++first) {
      const TBlock& tone = tones[first];
      if (tone.song != i) {
        std::printf("tone %d of run %zu is song %d\n", i, run, tone.song);
        return 1;
      }
      if (i == kRuns[run].firstSong) continue;
      const double gapFrames = tone.start - tones[first - 1].end;
      const int64_t lastFrame = tones[first - 1].end;
      const double endSeconds = callbacks.SecondsOf(lastFrame), startSeconds = callbacks.SecondsOf(tone.start);
      const double stallMs = callbacks.LongestStallBeforeMs(endSeconds, startSeconds, kStallReachSeconds);
      errors.push_back({(startSeconds - endSeconds) * 1000.0 - interval, stallMs});
      nominalErrors.push_back({gapFrames * 1000.0 / rate - interval, stallMs});
    }
    std::printf("interval %d ms, %zu gaps; the engine's starved frames: %lld before, %lld after; %s\n", interval,
                errors.size(), static_cast<long long>(counts[run].starvedBefore),
                static_cast<long long>(counts[run].starvedAfter), qPrintable(counts[run].waits));
    PrintGapErrors("heard (driver's clock):", errors);
    PrintGapErrors("frames at nominal rate:", nominalErrors, false);
  }
  return 0;
}
