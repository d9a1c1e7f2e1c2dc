// How soon each command is heard through a real sound server: plays through
// the program's own output (straight to the server) while recording the
// default sink's monitor in this process, with every recorded frame placed
// on the steady clock, and gives the media player's commands as the window
// does: pause, resume, stop, -3 s and +3 s, a play with the output open and
// one after it has closed by idling. Beside them, on the same server and in
// the same recording: paplay started and killed, and mpv paused and resumed
// over its IPC socket. Prints each command's figures, in ms.
//   command_player [ROUNDS] [FRAGMENT_MS]
// ROUNDS (10) after one more that warms every path up and is not counted;
// FRAGMENT_MS (5) is the recorder's read size. BENCH_KEEP=FOLDER keeps the
// recording, each read's placement and each command given.
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "command_report.h"
#include "command_session.h"
#include "heard_edges.h"
#include "monitor_recorder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {
constexpr int kDefaultRounds = 10;
constexpr int kDefaultFragmentMs = 5;
// Room in the recording for each round (some 15 s), and for the settling.
constexpr int kRoundMostSeconds = 25;
constexpr int kExtraSeconds = 60;
// A recording settles within its first seconds.
constexpr int kSettleMs = 2000;

int Run(int rounds, int fragmentMs) {
  TMonitorRecorder recorder(fragmentMs, (rounds + 1) * kRoundMostSeconds + kExtraSeconds);
  const TServerDescription server = recorder.Server();
  std::printf("server: %s %s; sink %s, %d Hz, %d channels; recording %s\n", server.name.c_str(),
              server.version.c_str(), server.sink.c_str(), server.rate, server.channels, server.monitor.c_str());
  RunEventsFor(kSettleMs);
  QTemporaryDir folder;
  if (!folder.isValid())
    throw std::runtime_error("command_player: cannot make a folder for the songs: " + folder.errorString().toStdString());
  auto output = std::make_unique<TSystemOutput>();
  const TSystemOutput& chosen = *output;
  TAudioEngine engine(std::move(output));
  TSession session(engine, chosen, server, folder);
  for (int round = 0; round <= rounds; ++round) session.PlayRound(round);
  const double fragmentGranted = recorder.FragmentMs();
  const TRecording recording = recorder.Finish();
  std::printf("\n%d rounds after one not counted; a frame sounds above %.0f dBFS, silence is %.0f ms below it."
              " The engine's 5 ms fades count from their first frame above it (a play, a resume) to their last"
              " (a pause, a stop); a seek is heard at the first frame of the new place, found by the song's content.\n",
              rounds, kHeardThresholdDb, kSilenceMs);
  for (int kind = 0; kind < kKindCount; ++kind)
    PrintFigures(static_cast<TKindIndex>(kind), session.Marks(), recording, session.Tone());
  PrintPlacement(recording, recorder.Latencies(), fragmentGranted, session.Marks().front().atMs);
  PrintPeerCheck(session.Marks(), recording, session.Tone());
  if (const QString keep = qEnvironmentVariable("BENCH_KEEP"); !keep.isEmpty())
    KeepRecording(keep, recording, session.Marks());
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  bool roundsOk = true, fragmentOk = true;
  const int rounds = args.size() > 1 ? args[1].toInt(&roundsOk) : kDefaultRounds;
  const int fragmentMs = args.size() > 2 ? args[2].toInt(&fragmentOk) : kDefaultFragmentMs;
  if (args.size() > 3 || !roundsOk || !fragmentOk || rounds < 1 || fragmentMs < 1) {
    std::fprintf(stderr, "usage: command_player [ROUNDS] [FRAGMENT_MS]\n");
    return 2;
  }
  try {
    return Run(rounds, fragmentMs);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
