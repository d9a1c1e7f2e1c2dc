// The gap through a real sound server, in two steps around a recording of
// the server's output that the calling script makes:
//   gap_player play EVENTS N...    plays a short tone, waits N ms after each
//                                  successful report and plays the next, 30
//                                  times for each N, through the program's
//                                  own output (straight to the server);
//                                  notes in EVENTS when each report
//                                  came and each play was called, and the
//                                  engine's starved frames before and after
//                                  each N
//   gap_player analyse EVENTS REC [LOG]
//                                  finds the tones in the recording REC and
//                                  prints each N's gap heard minus N, beside
//                                  the underruns of the player's stream that
//                                  the server wrote to its log LOG (started
//                                  with --log-level=debug --log-time=1)
#include "audio/audio_engine.h"
#include "audio/pulse_output.h"
#include "audio/system_output.h"
#include "checked_gap_clock.h"
#include "media/media_player.h"
#include "support/callback_clock.h"
#include "support/gap_report.h"
#include "support/sound_fixtures.h"
#include "support/sound_segments.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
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

constexpr int kGapsEach = 30;
// Short, so that 30 gaps of 10 s take little longer than the gaps themselves.
constexpr int kToneMs = 150;
// What the player's stream is called in the server's log: SDL's stream, as
// named here, or the program's own.
constexpr const char* kStreamName = "gap_player tones";
// The output's pace is taken from this long after its first callback.
constexpr double kSettleSeconds = 2;
// A tone starts within this of where the tone before it puts it: under half
// of a tone and its gap at 0 ms.
constexpr double kMatchWithinMs = 50;
// A recorded frame within this of the tone written is the tone's own: far
// above 16-bit rounding, below what a tone moved by one frame differs by.
constexpr double kWholeTolerance = 0.01;
// A frame played reaches the server's sink within this: the engine's command
// margin and the stream's latency (SDL's 40 ms queue and buffer, or the
// direct stream's 100 ms and the half buffer it stages).
constexpr double kHeardWithinMs = 200;

double NowMs() { return std::chrono::duration<double, std::milli>(TClock::now().time_since_epoch()).count(); }
QString Ms(double ms) { return QString::number(ms, 'f', 3); }

// The tone played: whole cycles of 100 frames, so silent at both ends.
TToneSpec GapTone(int frames, int rate, int channels) {
  TToneSpec tone = ToneOf(0, rate, channels);
  tone.frames = frames - frames % 100;
  tone.frequency = rate / 100.0;
  return tone;
}

int Play(const QString& eventsPath, const std::vector<int>& waits) {
  QFile events(eventsPath);
  if (!events.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot write %s\n", qPrintable(eventsPath));
    return 1;
  }
  QTextStream out(&events);
  QTemporaryDir folder;
  qputenv("SDL_AUDIO_DEVICE_STREAM_NAME", kStreamName);
  auto output = std::make_unique<TCallbackClock>(std::make_unique<TSystemOutput>());
  const TCallbackClock& callbacks = *output;
  TAudioEngine engine(std::move(output));
  const double openingMs = NowMs();
  engine.Start();
  const bool direct = static_cast<const TSystemOutput&>(callbacks.Inner()).IsDirect();
  std::fprintf(stderr, "gap_player: playing %s\n", direct ? "straight to the server" : "through SDL");
  out << "stream " << (direct ? TPulseOutput::kStreamName : kStreamName) << "\n";
  // The server logs the stream's creation while the output opens.
  out << "open " << Ms(NowMs()) << " " << Ms(NowMs() - openingMs) << "\n";
  const TDeviceFormat format = engine.Format();
  const TToneSpec tone = GapTone(kToneMs * format.rate / 1000, format.rate, format.channels);
  out << "tone " << tone.frames << " " << tone.rate << "\n";
  const QString song = folder.filePath("tone.wav");
  WriteTone(song, tone);

  TMediaPlayer player(engine);
  // The wait the song list itself uses between songs.
  TCheckedGapClock gapClock(engine);
  QEventLoop loop;
  // The first tone only starts the server's stream, which a server may
  // begin late and then catch up on; the runs follow it.
  bool warmingUp = true;
  size_t run = 0;
  int played = 0;
  auto playNext = [&](std::optional<int64_t> startFrame) {
    player.Close();
    player.FileName = song;
    player.Open();
    if (!warmingUp) out << "P " << Ms(NowMs()) << "\n";
    player.Play(startFrame);
    ++played;
  };
  auto noteStarved = [&] { out << "starved " << engine.StarvedFrames() << "\n"; };
  QObject::connect(&player, &TMediaPlayer::OnNotify, [&] {
    if (player.NotifyValue() != nvSuccessful) return;
    const auto reported = gapClock.EndMoment(player.NotifyEndFrame());
    if (!warmingUp) out << "R " << Ms(NowMs()) << "\n";
    if (warmingUp || played == kGapsEach + 1) {
      if (!warmingUp) noteStarved(), out << "waits " << gapClock.TakeCount() << "\n";
      // A pause longer than any gap tells the runs apart in the recording.
      if (!std::exchange(warmingUp, false) && ++run == waits.size()) return loop.quit();
      const std::optional<int64_t> afterThePause = gapClock.WaitUntil(reported + std::chrono::seconds(3));
      gapClock.TakeCount();  // the pause is none of the run's gaps
      played = 0;
      out << "wait " << waits[run] << "\n";
      noteStarved();
      return playNext(afterThePause);
    }
    playNext(gapClock.WaitUntil(reported + std::chrono::milliseconds(waits[run])));
  });
  playNext(std::nullopt);
  loop.exec();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // The rate the engine's timeline follows, against the nominal one.
  out << "pace " << QString::number(callbacks.FramesPerSecond(kSettleSeconds), 'f', 2) << " "
      << engine.Format().rate << "\n";
  // What the direct stream itself was told of the server's underruns.
  if (direct) out << "told " << static_cast<const TSystemOutput&>(callbacks.Inner()).ServerUnderruns() << "\n";
  return 0;
}

struct TRun {
  int waitMs = 0;
  std::vector<double> plays;
  std::vector<int64_t> starved;  // the engine's starved frames before and after
  QString waits;                 // how many of the run's waits ended past their frame
};

struct TEvents {
  std::vector<TRun> runs;
  TToneSpec tone;
  double openedMs = 0, openTookMs = 0;
  double pace = 0;
  int nominal = 0;
  QString stream = kStreamName;  // the player's stream's name in the server's log
  long long told = -1;           // underruns the direct stream was told of; -1: not direct
};

TEvents ReadEvents(QFile& file) {
  TEvents events;
  QTextStream in(&file);
  for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
    const QStringList words = line.split(' ');
    const QString& key = words[0];
    if (words.size() == 3 && key == "pace") events.pace = words[1].toDouble(), events.nominal = words[2].toInt();
    if (words.size() == 3 && key == "open") events.openedMs = words[1].toDouble(), events.openTookMs = words[2].toDouble();
    if (words.size() == 3 && key == "tone") events.tone = GapTone(words[1].toInt(), words[2].toInt(), 1);
    if (key == "waits" && !events.runs.empty()) events.runs.back().waits = line.section(' ', 1);
    if (key == "stream") events.stream = line.section(' ', 1);
    if (words.size() == 2 && key == "told") events.told = words[1].toLongLong();
    if (words.size() != 2) continue;
    if (key == "wait") events.runs.push_back({words[1].toInt(), {}, {}, {}});
    else if (events.runs.empty()) continue;
    else if (key == "P") events.runs.back().plays.push_back(words[1].toDouble());
    else if (key == "starved") events.runs.back().starved.push_back(words[1].toLongLong());
  }
  return events;
}

struct TTone {
  int64_t start, end;  // frames of the recording
  double startMs, endMs;
  bool whole;  // every frame as written
};

// The tones in the recording, in order. A tone starts on a zero crossing,
// so it starts one frame before the first that sounds, and it lasts as long
// as it was written: at 0 ms the next one's silent frame 0 follows its last.
// It is whole when every frame of it is the tone written.
std::vector<TTone> FindTones(const std::vector<float>& samples, int channels, const TToneSpec& tone) {
  const double threshold = std::pow(10.0, kSoundThresholdDb / 20);
  const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  auto sample = [&](int64_t frame, int c) { return samples[static_cast<size_t>(frame * channels + c)]; };
  auto sounds = [&](int64_t frame) {
    for (int c = 0; c < channels; ++c)
      if (std::fabs(sample(frame, c)) > threshold) return true;
    return false;
  };
  auto whole = [&](int64_t start) {
    if (start < 0 || start + tone.frames > frames) return false;
    for (int k = 0; k < tone.frames; ++k)
      for (int c = 0; c < channels; ++c)
        if (std::fabs(sample(start + k, c) - ToneSample(tone, k)) > kWholeTolerance) return false;
    return true;
  };
  auto ms = [&](int64_t frame) { return 1000.0 * static_cast<double>(frame) / tone.rate; };
  std::vector<TTone> tones;
  for (int64_t frame = 0; frame < frames; ++frame) {
    if (!sounds(frame)) continue;
    const int64_t start = frame - 1;
    tones.push_back({start, start + tone.frames, ms(start), ms(start + tone.frames), whole(start)});
    frame = start + tone.frames - 1;
  }
  return tones;
}

// When the server found the player's stream empty ("Implicit underrun of
// 'NAME'", or "Actual underrun of", at debug level), on the steady clock in
// ms, and how long until it was not ("end of underrun", the next such line).
// The log's times count from the server's start; the line that created the
// stream is put at the moment the player's output had opened.
struct TUnderrun {
  double atMs;
  double lastedMs;  // below 0: no end in the log
};

struct TServerLog {
  bool placed = false;  // the player's stream was found
  std::vector<TUnderrun> underruns;
  size_t othersUnderruns = 0;  // of the recorder and the keep-alive stream
};

TServerLog ReadServerLog(const QString& path, double openedMs, const QString& stream) {
  TServerLog log;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return log;
  static const QRegularExpression time(R"(^\(\s*([0-9.]+)\|)");
  const QString named = QString("\"%1\"").arg(stream);
  const QString ours = QString("underrun of '%1'").arg(stream);
  double createdSeconds = 0;
  bool open = false;  // the last of ours has not ended yet
  QTextStream in(&file);
  for (QString line = in.readLine(); !line.isNull(); line = in.readLine()) {
    const QRegularExpressionMatch at = time.match(line);
    if (!at.hasMatch()) continue;
    const double seconds = at.captured(1).toDouble();
    const double ms = openedMs + 1000 * (seconds - createdSeconds);
    if (!log.placed && line.contains("Created input ") && line.contains(named)) log.placed = true, createdSeconds = seconds;
    if (line.contains(ours)) log.underruns.push_back({ms, -1}), open = true;
    else if (line.contains("underrun of '")) ++log.othersUnderruns;
    else if (open && line.contains("end of underrun")) log.underruns.back().lastedMs = ms - log.underruns.back().atMs, open = false;
  }
  return log;
}

std::vector<TUnderrun> UnderrunsWithin(const TServerLog& log, double fromMs, double toMs) {
  std::vector<TUnderrun> within;
  for (const TUnderrun& underrun : log.underruns)
    if (underrun.atMs >= fromMs && underrun.atMs <= toMs) within.push_back(underrun);
  return within;
}

// A play's tone is the one that starts nearest to where the last tone found
// puts it; a tone the server cut or stretched is left out, with the gaps on
// either side of it. The first tone found is the one that lets the most
// tones be found after it.
class TToneMatcher {
 public:
  TToneMatcher(const std::vector<TTone>& tones, const std::vector<TRun>& runs) : fTones(tones) {
    size_t mostFound = 0;
    double bestOffset = 0;
    for (const TTone& tone : tones) {
      fOffset = tone.startMs - runs[0].plays[0];
      const double first = fOffset;
      size_t found = 0;
      for (const TRun& run : runs)
        for (double play : run.plays) found += Of(play) != nullptr;
      if (found > mostFound) mostFound = found, bestOffset = first;
    }
    fOffset = bestOffset;
  }
  const TTone* Of(double playMs) {
    const TTone* nearest = nullptr;
    for (const TTone& tone : fTones)
      if (!nearest || std::fabs(tone.startMs - playMs - fOffset) < std::fabs(nearest->startMs - playMs - fOffset))
        nearest = &tone;
    if (!nearest->whole || std::fabs(nearest->startMs - playMs - fOffset) > kMatchWithinMs) return nullptr;
    fOffset = nearest->startMs - playMs;
    return nearest;
  }

 private:
  const std::vector<TTone>& fTones;
  double fOffset = 0;
};

// How many, and how long each lasted.
QString Described(const std::vector<TUnderrun>& underruns) {
  QStringList lasted;
  for (const TUnderrun& underrun : underruns) lasted << QString::number(underrun.lastedMs, 'f', 1);
  if (underruns.empty()) return "0";
  return QString("%1 (lasting ms: %2)").arg(underruns.size()).arg(lasted.join(", "));
}

constexpr const char* kAim = "aim: median |error| <= 0.05 ms, worst <= 0.25 ms";

// One N's gaps. The recording counts the server's frames, on which the
// wait places the next tone; a software sink's clock may also run off the
// steady clock, by as much as the output's callbacks show it consuming.
void PrintRun(const TRun& run, TToneMatcher& matcher, const TServerLog& log, const TEvents& events, size_t& damaged,
              std::vector<std::pair<double, double>>& startsByPlay) {
  const double serverMsPerSteadyMs = events.pace > 0 && events.nominal > 0 ? events.pace / events.nominal : 1;
  const double toneMs = 1000.0 * events.tone.frames / events.tone.rate;
  std::vector<TGapError> atPace, atNominal;
  QString inOrder;
  const TTone* previous = nullptr;
  for (size_t i = 0; i < run.plays.size(); ++i) {
    const TTone* tone = matcher.Of(run.plays[i]);
    if (!tone) ++damaged;
    if (tone) startsByPlay.push_back({run.plays[i], tone->startMs - run.plays[i]});
    if (tone && previous) {
      const double recordedMs = 1000.0 * static_cast<double>(tone->start - previous->end) / events.tone.rate;
      atPace.push_back({recordedMs / serverMsPerSteadyMs - run.waitMs, 0});
      atNominal.push_back({recordedMs - run.waitMs, 0});
      const bool underrun = !UnderrunsWithin(log, run.plays[i - 1], run.plays[i] + toneMs + kHeardWithinMs).empty();
      inOrder += QString::asprintf(" %+.2f%s", recordedMs - run.waitMs, underrun ? "u" : "");
    }
    previous = tone;
  }
  std::printf("  N = %d ms, %zu gaps (%s)\n", run.waitMs, atPace.size(), kAim);
  std::printf("    in order, in the recording's frames (ms):%s\n", qPrintable(inOrder));
  PrintGapErrors("  at its nominal rate: ", atNominal, false);
  PrintGapErrors("  at the server's pace:", atPace, false);
  QString underruns = "not in the log";
  if (log.placed && !run.plays.empty())
    underruns = Described(UnderrunsWithin(log, run.plays.front(), run.plays.back() + toneMs + kHeardWithinMs));
  std::printf("    the server's underruns of the player's stream: %s; the engine's starved frames: %lld before, %lld after;"
              " %s\n",
              qPrintable(underruns), static_cast<long long>(run.starved.empty() ? -1 : run.starved.front()),
              static_cast<long long>(run.starved.empty() ? -1 : run.starved.back()), qPrintable(run.waits));
}

void PrintDrift(const std::vector<std::pair<double, double>>& startsByPlay, const TEvents& events) {
  double mx = 0, my = 0;
  const double n = static_cast<double>(startsByPlay.size());
  for (const auto& [x, y] : startsByPlay) mx += x / n, my += y / n;
  double sxy = 0, sxx = 0;
  for (const auto& [x, y] : startsByPlay) sxy += (x - mx) * (y - my), sxx += (x - mx) * (x - mx);
  if (events.nominal > 0)
    std::printf("  the output's callbacks consumed %.2f frames per second of the steady clock (nominal %d: %+.0f ppm)\n",
                events.pace, events.nominal, 1e6 * (events.pace / events.nominal - 1));
  if (sxx > 0) std::printf("  tone starts in the recording against their plays: %+.0f ppm\n", 1e6 * sxy / sxx);
}

int Analyse(const QString& eventsPath, const QString& recording, const QString& serverLog) {
  QFile file(eventsPath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "gap_player: cannot read %s\n", qPrintable(eventsPath));
    return 1;
  }
  const TEvents events = ReadEvents(file);
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(recording, channels, rate);
  size_t plays = 0;
  for (const TRun& run : events.runs) plays += run.plays.size();
  std::printf("gap heard through the sound server after waiting N ms from the successful report (%zu tones of %.2f ms)\n",
              plays, 1000.0 * events.tone.frames / events.tone.rate);
  if (rate != events.tone.rate) {
    std::printf("  the recording is at %d Hz, the player's output at %d Hz\n", rate, events.tone.rate);
    return 1;
  }
  const std::vector<TTone> tones = FindTones(samples, channels, events.tone);
  if (tones.empty() || events.runs.empty() || events.runs[0].plays.empty()) {
    std::printf("  no tone in the recording\n");
    return 1;
  }
  const TServerLog log = ReadServerLog(serverLog, events.openedMs, events.stream);
  std::printf("  u: the server found the player's stream empty between the play of the tone before the gap and the\n"
              "  end of the one after it (the server's log put on the steady clock within %.1f ms)\n", events.openTookMs);
  TToneMatcher matcher(tones, events.runs);
  size_t damaged = 0;
  std::vector<std::pair<double, double>> startsByPlay;
  for (const TRun& run : events.runs) PrintRun(run, matcher, log, events, damaged, startsByPlay);
  std::printf("  tones the server cut, stretched or moved (left out with their gaps): %zu\n", damaged);
  std::printf("  the server's underruns in all: %zu of the player's stream (warm-up and pauses too), %zu of its other streams\n",
              log.underruns.size(), log.othersUnderruns);
  if (events.told >= 0) std::printf("  underruns the player's stream was told of by the server: %lld\n", events.told);
  PrintDrift(startsByPlay, events);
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
  if ((args.size() == 4 || args.size() == 5) && args[1] == "analyse")
    return Analyse(args[2], args[3], args.value(4));
  std::fprintf(stderr, "usage: gap_player play EVENTS N... | gap_player analyse EVENTS RECORDING [SERVER_LOG]\n");
  return 2;
}
