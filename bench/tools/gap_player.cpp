// The gap through a real sound server, in two steps around a recording of
// the server's output that the calling script makes:
//   gap_player play EVENTS N...    plays a short tone, waits N ms after each
//                                  successful report and plays the next, 15
//                                  times for each N, through SDL's default
//                                  output; notes when each report came and
//                                  each play was called in EVENTS
//   gap_player analyse EVENTS REC  finds the tones in the recording REC and
//                                  prints each N's gap heard minus N
#include "audio/audio_engine.h"
#include "audio/sdl_output.h"
#include "playback/media_player.h"
#include "support/gap_report.h"
#include "support/sound_fixtures.h"
#include "support/sound_segments.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

namespace {
using TClock = std::chrono::steady_clock;

constexpr int kGapsEach = 15;
constexpr int kToneMs = 300;
// Quiet shorter than this inside a tone is a dropout of the server, not a gap.
constexpr double kShortestGapMs = 100;

double NowMs() { return std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count(); }

void WaitUntil(TClock::time_point deadline) {
  std::this_thread::sleep_until(deadline - std::chrono::milliseconds(2));
  while (TClock::now() < deadline) {}
}

int Play(const QString& eventsPath, const std::vector<int>& waits) {
  QFile events(eventsPath);
  if (!events.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot write %s\n", qPrintable(eventsPath));
    return 1;
  }
  QTextStream out(&events);
  TManualRig folder;  // only its folder: the engine below is the real one
  TAudioEngine engine(std::make_unique<TSdlOutput>());
  engine.Start();
  TToneSpec tone = ToneOf(kToneMs, engine.Format().rate, engine.Format().channels);
  tone.frequency = engine.Format().rate / 100.0;  // whole cycles: silent at both ends
  tone.frames -= tone.frames % 100;
  const QString song = folder.PathOf("tone.wav");
  WriteTone(song, tone);

  TMediaPlayer player(engine);
  QEventLoop loop;
  size_t run = 0;
  int played = 0;
  auto playNext = [&] {
    player.Close();
    player.FileName = song;
    player.Open();
    out << "P " << QString::number(NowMs(), 'f', 3) << "\n";
    player.Play();
    ++played;
  };
  QObject::connect(&player, &TMediaPlayer::OnNotify, [&] {
    if (player.NotifyValue() != nvSuccessful) return;
    const auto reported = TClock::now();
    out << "R " << QString::number(NowMs(), 'f', 3) << "\n";
    if (played == kGapsEach + 1) {
      // A pause longer than any gap tells the runs apart in the recording.
      if (++run == waits.size()) return loop.quit();
      WaitUntil(reported + std::chrono::seconds(3));
      played = 0;
      out << "wait " << waits[run] << "\n";
      return playNext();
    }
    WaitUntil(reported + std::chrono::milliseconds(waits[run]));
    playNext();
  });
  out << "wait " << waits[0] << "\n";
  playNext();
  loop.exec();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return 0;
}

struct TRun {
  int waitMs = 0;
  std::vector<double> reports, plays;
};

int Analyse(const QString& eventsPath, const QString& recording) {
  QFile events(eventsPath);
  if (!events.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot read %s\n", qPrintable(eventsPath));
    return 1;
  }
  std::vector<TRun> runs;
  QTextStream in(&events);
  for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
    const QStringList words = line.split(' ');
    if (words.size() != 2) continue;
    if (words[0] == "wait") runs.push_back({words[1].toInt(), {}, {}});
    else if (!runs.empty() && words[0] == "R") runs.back().reports.push_back(words[1].toDouble());
    else if (!runs.empty() && words[0] == "P") runs.back().plays.push_back(words[1].toDouble());
  }
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(recording, channels, rate);
  const auto tones = FindSounds(samples, channels, rate, kSoundThresholdDb, kShortestGapMs);
  const auto pieces = FindSounds(samples, channels, rate);
  size_t expected = 0;
  for (const TRun& run : runs) expected += run.plays.size();
  std::printf("gap heard through the sound server after waiting N ms from the successful report (%zu tones of %d ms)\n",
              expected, kToneMs);
  if (tones.size() != expected) {
    std::printf("  found %zu tones in the recording, expected %zu\n", tones.size(), expected);
    return 1;
  }
  std::printf("  dropouts (quiet under %.0f ms inside a tone): %zu\n", kShortestGapMs, pieces.size() - tones.size());
  // Where each tone starts in the recording against when its play was
  // called: its slope is how far the server's sample clock runs from the
  // steady clock.
  std::vector<double> x, y;
  size_t tone = 0;
  for (const TRun& run : runs) {
    std::vector<TGapError> errors;
    for (size_t i = 0; i < run.plays.size(); ++i, ++tone) {
      x.push_back(run.plays[i]);
      y.push_back(tones[tone].startMs - run.plays[i]);
      if (i > 0) errors.push_back({tones[tone].startMs - tones[tone - 1].endMs - run.waitMs, 0});
    }
    PrintGapErrors(QString("N = %1 ms:").arg(run.waitMs, 4).toLocal8Bit().constData(), errors, false);
  }
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / x.size(), my += y[i] / y.size();
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  std::printf("  the server's sample clock against the steady clock: %+.0f ppm\n", 1e6 * sxy / sxx);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() >= 4 && args[1] == "play") {
    std::vector<int> waits;
    for (int i = 3; i < args.size(); ++i) waits.push_back(args[i].toInt());
    return Play(args[2], waits);
  }
  if (args.size() == 4 && args[1] == "analyse") return Analyse(args[2], args[3]);
  std::fprintf(stderr, "usage: gap_player play EVENTS N... | gap_player analyse EVENTS RECORDING\n");
  return 2;
}
