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
#include "media/gap_clock.h"
#include "media/media_player.h"
#include "support/callback_clock.h"
#include "support/gap_report.h"
#include "support/sound_fixtures.h"
#include "support/sound_segments.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>

namespace {
using TClock = std::chrono::steady_clock;

constexpr int kGapsEach = 15;
constexpr int kToneMs = 300;
// The output's pace is taken from this long after its first callback.
constexpr double kSettleSeconds = 2;
// Quiet shorter than this inside a tone is a dropout of the server, not a gap.
constexpr double kShortestGapMs = 100;
// A tone within this of its length came through whole.
constexpr double kWholeToneMs = 5;

double NowMs() { return std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count(); }

int Play(const QString& eventsPath, const std::vector<int>& waits) {
  QFile events(eventsPath);
  if (!events.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot write %s\n", qPrintable(eventsPath));
    return 1;
  }
  QTextStream out(&events);
  QTemporaryDir folder;
  auto output = std::make_unique<TCallbackClock>();
  const TCallbackClock& callbacks = *output;
  TAudioEngine engine(std::move(output));
  engine.Start();
  TToneSpec tone = ToneOf(kToneMs, engine.Format().rate, engine.Format().channels);
  tone.frequency = engine.Format().rate / 100.0;  // whole cycles: silent at both ends
  tone.frames -= tone.frames % 100;
  const QString song = folder.filePath("tone.wav");
  WriteTone(song, tone);

  TMediaPlayer player(engine);
  // The wait the song list itself uses between songs.
  TDeviceGapClock gapClock(engine);
  QEventLoop loop;
  // The first tone only starts the server's stream, which a server may
  // begin late and then catch up on; the runs follow it.
  bool warmingUp = true;
  size_t run = 0;
  int played = 0;
  auto playNext = [&] {
    player.Close();
    player.FileName = song;
    player.Open();
    if (!warmingUp) out << "P " << QString::number(NowMs(), 'f', 3) << "\n";
    player.Play();
    ++played;
  };
  QObject::connect(&player, &TMediaPlayer::OnNotify, [&] {
    if (player.NotifyValue() != nvSuccessful) return;
    const auto reported = gapClock.Now();
    if (!warmingUp) out << "R " << QString::number(NowMs(), 'f', 3) << "\n";
    if (warmingUp || played == kGapsEach + 1) {
      // A pause longer than any gap tells the runs apart in the recording.
      if (!std::exchange(warmingUp, false) && ++run == waits.size()) return loop.quit();
      gapClock.WaitUntil(reported + std::chrono::seconds(3));
      played = 0;
      out << "wait " << waits[run] << "\n";
      return playNext();
    }
    gapClock.WaitUntil(reported + std::chrono::milliseconds(waits[run]));
    playNext();
  });
  playNext();
  loop.exec();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The rate the engine's timeline follows, against the nominal one.
  out << "pace " << QString::number(callbacks.FramesPerSecond(kSettleSeconds), 'f', 2) << " "
      << engine.Format().rate << "\n";
  return 0;
}

struct TRun {
  int waitMs = 0;
  std::vector<double> plays;
};

int Analyse(const QString& eventsPath, const QString& recording) {
  QFile events(eventsPath);
  if (!events.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot read %s\n", qPrintable(eventsPath));
    return 1;
  }
  std::vector<TRun> runs;
  QTextStream in(&events);
  double pace = 0;
  int nominal = 0;
  for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
    const QStringList words = line.split(' ');
    if (words.size() == 3 && words[0] == "pace") pace = words[1].toDouble(), nominal = words[2].toInt();
    if (words.size() != 2) continue;
    if (words[0] == "wait") runs.push_back({words[1].toInt(), {}});
    else if (!runs.empty() && words[0] == "P") runs.back().plays.push_back(words[1].toDouble());
  }
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(recording, channels, rate);
  const auto tones = FindSounds(samples, channels, rate, kSoundThresholdDb, kShortestGapMs);
  const auto pieces = FindSounds(samples, channels, rate);
  size_t plays = 0;
  for (const TRun& run : runs) plays += run.plays.size();
  std::printf("gap heard through the sound server after waiting N ms from the successful report (%zu tones of %d ms)\n",
              plays, kToneMs);
  std::printf("  dropouts (quiet under %.0f ms inside a tone): %zu\n", kShortestGapMs, pieces.size() - tones.size());
  if (tones.empty() || runs.empty() || runs[0].plays.empty()) {
    std::printf("  no tone in the recording\n");
    return 1;
  }
  // A play's tone is the one that starts nearest to where the last tone
  // found puts it; a tone the server cut or stretched is left out, with the
  // gaps on either side of it. The first tone found is the one that lets
  // the most tones be found after it.
  double offset = 0;
  auto toneOf = [&](double playMs) -> const TSoundSegment* {
    const TSoundSegment* nearest = nullptr;
    for (const TSoundSegment& tone : tones)
      if (!nearest || std::fabs(tone.startMs - playMs - offset) < std::fabs(nearest->startMs - playMs - offset))
        nearest = &tone;
    const bool whole = std::fabs(nearest->DurationMs() - kToneMs) < kWholeToneMs;
    if (!whole || std::fabs(nearest->startMs - playMs - offset) > kShortestGapMs / 2) return nullptr;
    offset = nearest->startMs - playMs;
    return nearest;
  };
  auto tonesFoundFrom = [&](double firstOffset) {
    offset = firstOffset;
    size_t found = 0;
    for (const TRun& run : runs)
      for (double play : run.plays) found += toneOf(play) != nullptr;
    return found;
  };
  double bestOffset = 0;
  size_t mostFound = 0;
  for (const TSoundSegment& tone : tones)
    if (const size_t found = tonesFoundFrom(tone.startMs - runs[0].plays[0]); found > mostFound)
      mostFound = found, bestOffset = tone.startMs - runs[0].plays[0];
  offset = bestOffset;
  // The recording counts the server's samples at its nominal rate; a
  // software sink's clock may run off the steady clock the program waits
  // on, by as much as the output's callbacks show it consuming.
  const double serverMsPerSteadyMs = pace > 0 && nominal > 0 ? pace / nominal : 1;
  std::vector<double> x, y;
  size_t damaged = 0;
  for (const TRun& run : runs) {
    std::vector<TGapError> atPace, atNominal;
    const TSoundSegment* previous = nullptr;
    for (double play : run.plays) {
      const TSoundSegment* tone = toneOf(play);
      if (!tone) ++damaged;
      if (tone) x.push_back(play), y.push_back(tone->startMs - play);
      if (tone && previous) {
        const double recordedMs = tone->startMs - previous->endMs;
        atPace.push_back({recordedMs / serverMsPerSteadyMs - run.waitMs, 0});
        atNominal.push_back({recordedMs - run.waitMs, 0});
      }
      previous = tone;
    }
    std::printf("  N = %d ms, %zu gaps\n", run.waitMs, atPace.size());
    std::printf("    in order, at the server's pace (ms):");
    for (const TGapError& gap : atPace) std::printf(" %+.2f", gap.errorMs);
    std::printf("\n");
    PrintGapErrors("  at the server's pace:", atPace, false);
    PrintGapErrors("  at its nominal rate: ", atNominal, false);
  }
  std::printf("  tones the server cut, stretched or moved (left out with their gaps): %zu\n", damaged);
  double mx = 0, my = 0;
  for (size_t i = 0; i < x.size(); ++i) mx += x[i] / x.size(), my += y[i] / y.size();
  double sxy = 0, sxx = 0;
  for (size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  if (nominal > 0)
    std::printf("  the output's callbacks consumed %.2f frames per second of the steady clock (nominal %d: %+.0f ppm)\n",
                pace, nominal, 1e6 * (pace / nominal - 1));
  if (sxx > 0) std::printf("  tone starts in the recording against their plays: %+.0f ppm\n", 1e6 * sxy / sxx);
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
