// How soon each command is heard through a real sound server: plays through
// the program's own output (straight to the server) while recording the
// default sink's monitor in this process, with every recorded frame placed
// on the steady clock, and gives the media player's commands as the window
// does: pause, resume, stop, -3 s and +3 s, a play with the output open and
// one after it has closed by idling. Beside them, on the same server and in
// the same recording: paplay started and killed, and mpv paused and resumed
// over its IPC socket. Prints each command's figures, in ms.
//   command_player [ROUNDS] [FRAGMENT_MS] [MOVE_TO]
// ROUNDS (10) after one more that warms every path up and is not counted;
// FRAGMENT_MS (5) is the recorder's read size. MOVE_TO names a second sink,
// recorded too: each round then moves our stream there once its commands
// are given (pactl move-sink-input, as a desktop does when a headset is
// plugged in), gives them again but the cold play, and moves it back, and
// the figures before the move and after it are printed side by side.
// MOVE_AFTER_MS=N (1000) is how long after the move the first command is
// given; 100 at least, so that the recording has our stream sounding on the
// new sink before it.
// BENCH_KEEP=FOLDER keeps the recordings, each read's placement and each
// command given.
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "command_report.h"
#include "command_session.h"
#include "heard_edges.h"
#include "monitor_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr int kDefaultRounds = 10;
constexpr int kDefaultFragmentMs = 5;
// Room in the recording for each round (some 15 s, 8 s more with a move
// and the wait after it), and for the settling.
constexpr int kRoundMostSeconds = 25;
constexpr int kMoveMostSeconds = 10;
constexpr int kExtraSeconds = 60;
// A recording settles within its first seconds.
constexpr int kSettleMs = 2000;
constexpr int kDefaultAfterMoveMs = 1000;
constexpr int kLeastAfterMoveMs = 100;

int Run(int rounds, int fragmentMs, const std::string& moveTo, int afterMoveMs) {
  const int moveSeconds = moveTo.empty() ? 0 : kMoveMostSeconds + afterMoveMs / 1000;
  const int mostSeconds = (rounds + 1) * (kRoundMostSeconds + moveSeconds) + kExtraSeconds;
  TMonitorRecorder recorder(fragmentMs, mostSeconds);
  const TServerDescription server = recorder.Server();
  std::printf("server: %s %s; sink %s, %d Hz, %d channels; recording %s\n", server.name.c_str(),
              server.version.c_str(), server.sink.c_str(), server.rate, server.channels, server.monitor.c_str());
  // Both sinks recorded all along, so that the reads set both sinks'
  // latency alike.
  std::unique_ptr<TMonitorRecorder> movedRecorder;
  if (!moveTo.empty()) {
    movedRecorder = std::make_unique<TMonitorRecorder>(fragmentMs, mostSeconds, moveTo);
    const TServerDescription& moved = movedRecorder->Server();
    std::printf("our stream moved to: sink %s, %d Hz, %d channels; recording %s\n", moved.sink.c_str(), moved.rate,
                moved.channels, moved.monitor.c_str());
    // The songs are written at the first sink's rate, to be compared frame
    // for frame with either recording.
    if (moved.rate != server.rate || moved.channels != server.channels)
      throw std::runtime_error("command_player: the sink " + moveTo + " does not run at the rate and channels of " +
                               server.sink);
  }
  RunEventsFor(kSettleMs);
  QTemporaryDir folder;
  if (!folder.isValid())
    throw std::runtime_error("command_player: cannot make a folder for the songs: " + folder.errorString().toStdString());
  auto output = std::make_unique<TSystemOutput>();
  const TSystemOutput& chosen = *output;
  TAudioEngine engine(std::move(output));
  TSession session(engine, chosen, server, folder, QString::fromStdString(moveTo), afterMoveMs);
  for (int round = 0; round <= rounds; ++round) session.PlayRound(round);
  std::vector<TRecording> recordings;
  recordings.push_back(recorder.Finish());
  if (movedRecorder) recordings.push_back(movedRecorder->Finish());
  const std::vector<TMark>& marks = session.Marks();
  const QStringList& sinks = session.Sinks();
  std::printf("\n%d rounds after one not counted; a frame sounds above %.0f dBFS, silence is %.0f ms below it."
              " The engine's 5 ms fades count from their first frame above it (a play, a resume) to their last"
              " (a pause, a stop); a seek is heard at the first frame of the new place, found by the song's content.\n",
              rounds, kHeardThresholdDb, kSilenceMs);
  for (int kind = 0; kind <= kColdPlay; ++kind)
    PrintFigures(static_cast<TKindIndex>(kind), marks, recordings, session.Tone());
  if (movedRecorder) {
    std::printf("\nafter our stream was moved to %s, %d ms before the first of them, heard on %s:\n", moveTo.c_str(),
                afterMoveMs, movedRecorder->Server().monitor.c_str());
    for (int kind = 0; kind < kMovedKindCount; ++kind)
      PrintFigures(static_cast<TKindIndex>(kind), marks, recordings, session.Tone(), true);
    std::printf("\n");
  }
  for (int kind = kColdPlay + 1; kind < kKindCount; ++kind)
    PrintFigures(static_cast<TKindIndex>(kind), marks, recordings, session.Tone());
  if (movedRecorder) {
    PrintMoveComparison(marks, recordings, session.Tone(), sinks);
    PrintMoves(session.Moves(), marks, sinks);
  }
  PrintPlacement(recordings[0], recorder.Latencies(), recorder.FragmentMs(), marks.front().atMs,
                 movedRecorder ? server.monitor : std::string());
  if (movedRecorder)
    PrintPlacement(recordings[1], movedRecorder->Latencies(), movedRecorder->FragmentMs(), marks.front().atMs,
                   movedRecorder->Server().monitor);
  PrintPeerCheck(marks, recordings, session.Tone());
  if (const QString keep = qEnvironmentVariable("BENCH_KEEP"); !keep.isEmpty()) {
    QDir().mkpath(keep);
    KeepRecording(keep, recordings, sinks, marks);
  }
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  bool roundsOk = true, fragmentOk = true;
  const int rounds = args.size() > 1 ? args[1].toInt(&roundsOk) : kDefaultRounds;
  const int fragmentMs = args.size() > 2 ? args[2].toInt(&fragmentOk) : kDefaultFragmentMs;
  const std::string moveTo = args.size() > 3 ? args[3].toStdString() : std::string();
  bool afterOk = true;
  const int afterMoveMs =
      qEnvironmentVariableIsSet("MOVE_AFTER_MS") ? qEnvironmentVariableIntValue("MOVE_AFTER_MS", &afterOk) : kDefaultAfterMoveMs;
  if (!afterOk || afterMoveMs < kLeastAfterMoveMs) {
    std::fprintf(stderr, "command_player: MOVE_AFTER_MS is to be %d or more\n", kLeastAfterMoveMs);
    return 2;
  }
  if (args.size() > 4 || !roundsOk || !fragmentOk || rounds < 1 || fragmentMs < 1) {
    std::fprintf(stderr, "usage: command_player [ROUNDS] [FRAGMENT_MS] [MOVE_TO]\n");
    return 2;
  }
  try {
    return Run(rounds, fragmentMs, moveTo, afterMoveMs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
