/*
 * Turns the commands a session gave (its marks) and the monitor recordings taken meanwhile into
 * printed figures, and, on request, into files. For each mark, HeardAfter looks in the recording
 * of the mark's sink for the frame where that command was heard and gives its time relative to the
 * command. FiguresOf gathers these per command kind and per before/after a move, skipping the
 * uncounted round 0. The print functions reduce each group to median and worst, compare peers,
 * before and after a move, and check how evenly the recorder's reads were placed on the steady
 * clock.
 */
#include "command_report.h"

#include "heard_edges.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sndfile.h>
#include <stdexcept>
#include <utility>

namespace {
// A command is looked for in the recording from a little before it (a
// placement that came out early shows as a negative figure) to this long
// after it, which is before the next command.
constexpr double kLookBeforeMs = 50;
// With a command at 5000 ms, the search runs from the frame played at 4950 ms to the one at 6000
// ms; the 4900 to 4950 ms stretch before it is only checked for sound.
constexpr double kLookAfterMs = 1000;

// How long after the command it was heard, in ms; none, with the reason,
// when the recording does not show it.
struct THeardAfter {
  std::optional<double> ms;
  // Empty when ms is set; otherwise the reason printed in brackets instead of a figure.
  const char* missing = "";
};

// A play or resume must find silence in the 50 ms checked before the search span and is heard at
// its first sounding frame; a pause or stop must find sound there and is heard at its last frame
// before silence; a seek is heard where the recording first carries the song's content at
// mark.songFrame. The figure is that frame's steady-clock time minus the command's, so it can be
// negative.
THeardAfter HeardAfter(const std::vector<TRecording>& recordings, const TPositionTone& tone, const TMark& mark) {
  const TRecording& recording = recordings[static_cast<size_t>(mark.sink)];
  const int64_t from = FrameAt(recording, mark.atMs - kLookBeforeMs);
  const int64_t to = FrameAt(recording, mark.atMs + kLookAfterMs);
  const int64_t before = FrameAt(recording, mark.atMs - 2 * kLookBeforeMs);
  std::optional<int64_t> frame;
  switch (kKinds[mark.kind].heard) {
    case THeard::kSound:
      // Sound already present would be taken for the command's own first sound, so such a mark
      // gives no figure rather than a wrong one.
      if (SoundsWithin(recording, before, from)) return {std::nullopt, "sounding before"};
      frame = FirstSound(recording, from, to);
      break;
    case THeard::kSilence:
      if (!SoundsWithin(recording, before, from)) return {std::nullopt, "silent before"};
      frame = LastSoundBeforeSilence(recording, from, to);
      break;
    case THeard::kNewPlace:
      frame = FirstFrameOf(recording, tone, mark.songFrame, from, to);
      break;
  }
  if (!frame) return {std::nullopt, "not heard"};
  return {PlayedMsOf(recording, *frame) - mark.atMs, ""};
}

// Takes a copy so the caller's order survives the sort; e.g. {3, 1, 2, 4} sorts to 1 2 3 4 and, n
// being even, gives (2 + 3) / 2 = 2.5. Every caller checks first that the values are not empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
}  // namespace

namespace {
// Every counted command of one kind: the figures heard, and each shown as
// printed (a reason in brackets where none was heard).
struct TFigures {
  // took holds every counted mark's call time, heard only the marks whose sound was found, so
  // heard is never longer than took.
  std::vector<double> heard, took;
  QStringList shown;
};

// Unfit marks count in took and are shown with their reason, but are never searched for in the
// recording.
TFigures FiguresOf(TKindIndex kind, bool moved, const std::vector<TMark>& marks,
                   const std::vector<TRecording>& recordings, const TPositionTone& tone) {
  TFigures figures;
  for (const TMark& mark : marks) {
    if (mark.kind != kind || mark.moved != moved || mark.round == 0) continue;
    figures.took.push_back(mark.tookMs);
    if (mark.unfit) {
      figures.shown << QString("(%1)").arg(mark.unfit);
      continue;
    }
    const THeardAfter after = HeardAfter(recordings, tone, mark);
    if (after.ms) {
      figures.heard.push_back(*after.ms);
      figures.shown << QString::number(*after.ms, 'f', 1);
    } else {
      figures.shown << QString("(%1)").arg(after.missing);
    }
  }
  return figures;
}
}  // namespace

void PrintFigures(TKindIndex kind, const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                  const TPositionTone& tone, bool moved) {
  const TFigures figures = FiguresOf(kind, moved, marks, recordings, tone);
  // No counted mark of this kind: nothing printed. Marks but none heard: only the ms line.
  if (figures.took.empty()) return;
  std::printf("%s\n  ms: %s\n", kKinds[kind].label, qPrintable(figures.shown.join(' ')));
  if (figures.heard.empty()) return;
  std::printf("  median %.1f, worst %.1f (%zu of %zu heard); the call itself took median %.2f ms, at most %.2f\n",
              Median(figures.heard), *std::max_element(figures.heard.begin(), figures.heard.end()),
              figures.heard.size(), figures.took.size(), Median(figures.took),
              *std::max_element(figures.took.begin(), figures.took.end()));
}

void PrintPeerCheck(const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                    const TPositionTone& tone) {
  QStringList medians;
  // These two peers end their sound as soon as the server hears of it, so their delay mostly
  // measures the placement itself.
  const std::pair<TKindIndex, const char*> peers[] = {{kPaplayKill, "paplay killed"}, {kMpvPause, "mpv paused"}};
  for (const auto& [kind, name] : peers) {
    const TFigures figures = FiguresOf(kind, false, marks, recordings, tone);
    if (!figures.heard.empty()) medians << QString("%1 %2 ms").arg(name).arg(Median(figures.heard), 0, 'f', 1);
  }
  if (medians.isEmpty()) return;
  std::printf("placement check: the peers whose sound ends as soon as the server hears of it came out at median %s;"
              " on a sink of short latency (as the 5 ms reads make it) a few ms says each frame is placed when it was"
              " played, not when it was rendered or read\n",
              qPrintable(medians.join(", ")));
}

void PrintPlacement(const TRecording& recording, const TMonitorRecorder::TLatencies& latencies, double fragmentMs,
                    double fromMs, const std::string& of) {
  // The mean divides by at least 1, so a recorder with no timed reads prints 0 instead of dividing
  // by zero.
  std::printf("placement%s: %lld reads placed, %lld not; fragment granted %.2f ms; the latency read with them %.2f to"
              " %.2f ms, mean %.2f\n",
              of.empty() ? "" : (" of " + of).c_str(), static_cast<long long>(latencies.timed),
              static_cast<long long>(latencies.unplaced), fragmentMs,
              latencies.leastMs, latencies.mostMs,
              latencies.sumMs / std::max<double>(1, static_cast<double>(latencies.timed)));
  std::vector<TPlacedChunk> chunks;
  for (const TPlacedChunk& chunk : recording.chunks)
    if (chunk.playedMs >= fromMs) chunks.push_back(chunk);
  // Below three reads the jump list is too short for its median, 99% and worst to mean anything,
  // so the second line is left out.
  if (chunks.size() < 3) return;
  const auto msOf = [&](int64_t frames) { return 1000.0 * static_cast<double>(frames) / recording.rate; };
  std::vector<double> jumps;
  for (size_t i = 1; i < chunks.size(); ++i)
    jumps.push_back(std::fabs(chunks[i].playedMs - chunks[i - 1].playedMs -
                              msOf(chunks[i].firstFrame - chunks[i - 1].firstFrame)));
  std::sort(jumps.begin(), jumps.end());
  // The slope of (placement - frames' time) against the placement.
  const double n = static_cast<double>(chunks.size());
  double meanAt = 0, meanOffset = 0;
  for (const TPlacedChunk& chunk : chunks)
    meanAt += chunk.playedMs / n, meanOffset += (chunk.playedMs - msOf(chunk.firstFrame)) / n;
  double covariance = 0, variance = 0;
  for (const TPlacedChunk& chunk : chunks) {
    const double at = chunk.playedMs - meanAt;
    covariance += at * (chunk.playedMs - msOf(chunk.firstFrame) - meanOffset), variance += at * at;
  }
  std::printf("  each read placed against the one before it: median %.3f ms off, 99%% within %.3f, worst %.3f;"
              " the sink's frames ran %+.0f ppm off the steady clock over %.0f s\n",
              jumps[jumps.size() / 2], jumps[jumps.size() * 99 / 100], jumps.back(),
              variance > 0 ? -1e6 * covariance / variance : 0.0, (chunks.back().playedMs - chunks.front().playedMs) / 1000);
}

void PrintMoveComparison(const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                         const TPositionTone& tone, const QStringList& sinks) {
  std::printf("\nbefore and after our stream was moved from %s to %s, ms from the command to its sound heard, median"
              " / worst (heard of counted):\n",
              qPrintable(sinks[0]), qPrintable(sinks[1]));
  const auto shown = [](const TFigures& figures) {
    if (figures.heard.empty()) return QString("none heard of %1").arg(figures.took.size());
    return QString("%1 / %2 (%3/%4)")
        .arg(Median(figures.heard), 0, 'f', 1)
        .arg(*std::max_element(figures.heard.begin(), figures.heard.end()), 0, 'f', 1)
        .arg(figures.heard.size())
        .arg(figures.took.size());
  };
  // Only kinds below kMovedKindCount are given after a move; the cold play opens its own stream,
  // so it has only a before column.
  for (int kind = 0; kind < kMovedKindCount; ++kind) {
    const TFigures before = FiguresOf(static_cast<TKindIndex>(kind), false, marks, recordings, tone);
    const TFigures after = FiguresOf(static_cast<TKindIndex>(kind), true, marks, recordings, tone);
    QString change;
    if (!before.heard.empty() && !after.heard.empty())
      change = QString::asprintf("median %+.1f", Median(after.heard) - Median(before.heard));
    std::printf("  %-10s  before %-24s  after %-24s  %s\n", kKinds[kind].name, qPrintable(shown(before)),
                qPrintable(shown(after)), qPrintable(change));
  }
  const TFigures cold = FiguresOf(kColdPlay, false, marks, recordings, tone);
  std::printf("  %-10s  before %-24s  (opens a stream of its own, where the server puts it: not given after a move)\n",
              kKinds[kColdPlay].name, qPrintable(shown(cold)));
}

void PrintMoves(const std::vector<TMove>& moves, const std::vector<TMark>& marks, const QStringList& sinks) {
  // Two passes, the moves to the second sink and then the moves back; a pass with no moves prints
  // nothing.
  for (const bool back : {false, true}) {
    int done = 0, given = 0, more = 0;
    std::vector<double> took;
    QStringList failed;
    for (const TMove& move : moves) {
      if (move.back != back) continue;
      ++given;
      if (move.asks > 1) ++more;
      if (move.done) ++done, took.push_back(move.tookMs);
      // A move counts as failed when it was not carried out, or when it was found done without
      // asking even once, meaning the stream was already on that sink.
      if (!move.done || move.asks == 0)
        failed << QString("round %1: %2").arg(move.round).arg(move.done ? "there before" : "not moved");
    }
    if (given == 0) continue;
    std::printf("moves %s %s (pactl move-sink-input, then looked for there every 50 ms): %d of %d carried out, %d"
                " asked more than once",
                back ? "back to" : "to", qPrintable(sinks[back ? 0 : 1]), done, given, more);
    if (!took.empty())
      std::printf("; found there after median %.0f ms, at most %.0f", Median(took), *std::max_element(took.begin(), took.end()));
    std::printf("%s%s\n", failed.isEmpty() ? "" : "; ", qPrintable(failed.join(", ")));
  }
  QStringList elsewhere;
  int colds = 0;
  for (const TMark& mark : marks) {
    if (mark.kind != kColdPlay) continue;
    ++colds;
    // A negative sink means the cold play's stream was found on neither recorded sink.
    if (mark.sink != 0)
      elsewhere << QString("round %1 on %2").arg(mark.round).arg(mark.sink < 0 ? "neither sink" : sinks[mark.sink]);
  }
  std::printf("cold plays: %d of %d opened on %s%s%s\n", colds - static_cast<int>(elsewhere.size()), colds,
              qPrintable(sinks[0]), elsewhere.isEmpty() ? "" : "; ", qPrintable(elsewhere.join(", ")));
}

namespace {
// Writes the samples as a float WAV at the recording's rate and channels, and beside it a text
// file with each read's first frame and steady-clock time.
void WriteRecording(const QString& folder, const QString& suffix, const TRecording& recording) {
  SF_INFO info{};
  info.samplerate = recording.rate;
  info.channels = recording.channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  const QString path = folder + "/recording" + suffix + ".wav";
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("command_player: cannot write " + path.toStdString() + ": " + sf_strerror(nullptr));
  const sf_count_t written = sf_writef_float(file, recording.samples.data(), recording.Frames());
  // The file is closed before the count is checked, so a short write still releases it before
  // throwing.
  sf_close(file);
  if (written != recording.Frames()) throw std::runtime_error("command_player: cannot write all of " + path.toStdString());
  QFile placed(folder + "/placement" + suffix + ".txt");
  if (!placed.open(QIODevice::WriteOnly | QIODevice::Text))
    throw std::runtime_error("command_player: cannot write into " + folder.toStdString());
  QTextStream chunks(&placed);
  chunks << "# first frame, played at (steady ms)\n";
  for (const TPlacedChunk& chunk : recording.chunks)
    chunks << chunk.firstFrame << " " << QString::number(chunk.playedMs, 'f', 3) << "\n";
}
}  // namespace

// The first recording gets no suffix; each further one is suffixed with the sink name at the same
// index in sinks. commands.txt gets one line per mark, in the session's order, with the kind as
// its number.
void KeepRecording(const QString& folder, const std::vector<TRecording>& recordings, const QStringList& sinks,
                   const std::vector<TMark>& marks) {
  for (size_t i = 0; i < recordings.size(); ++i)
    WriteRecording(folder, i == 0 ? QString() : "_" + sinks[static_cast<qsizetype>(i)], recordings[i]);
  QFile given(folder + "/commands.txt");
  if (!given.open(QIODevice::WriteOnly | QIODevice::Text))
    throw std::runtime_error("command_player: cannot write into " + folder.toStdString());
  QTextStream commands(&given);
  commands << "# round, command (in the order printed), given at (steady ms), the call's ms, place in the song (frames),"
              " sink (0 the default), 1 when given after a move\n";
  for (const TMark& mark : marks)
    commands << mark.round << " " << mark.kind << " " << QString::number(mark.atMs, 'f', 3) << " "
             << QString::number(mark.tookMs, 'f', 3) << " " << mark.songFrame << " " << mark.sink << " "
             << (mark.moved ? 1 : 0) << "\n";
}
