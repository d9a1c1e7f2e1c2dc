#include "command_session.h"

#include "audio/audio_engine.h"
#include "audio/pulse_output.h"
#include "steady_ms.h"
#include "support/sound_fixtures.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

namespace {
// How long each state lasts before the next command: more than any
// command takes to be heard, and more than the silence that ends a sound.
constexpr int kSoundingMs = 1000;
constexpr int kSilentMs = 600;
// The engine closes its output after 5 s without a voice; the window looks
// every second. A cold play waits longer than both together.
constexpr int kIdleCheckMs = 1000;
constexpr double kColdAfterMs = 6000;
constexpr double kColdAtMostMs = 16000;
// Long enough for a cold play, a pause, a resume and both seeks.
constexpr int kSongSeconds = 12;
constexpr int kPeerToneSeconds = 3;
constexpr double kPeerToneAmplitude = 0.5;
// PipeWire's pulse server has been seen to take a move and not carry it
// out: it is looked for on the sink every 50 ms for half a second, and
// asked again, five times at most.
constexpr int kMoveAsks = 5;
constexpr int kMoveLooks = 10;
constexpr int kMoveLookMs = 50;
constexpr int kPactlMs = 5000;

// What pactl prints for `arguments`; none when it fails.
std::optional<QString> Pactl(const QStringList& arguments) {
  QProcess pactl;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LC_ALL", "C");  // its listings are read by their English words
  pactl.setProcessEnvironment(environment);
  pactl.start("pactl", arguments);
  if (!pactl.waitForFinished(kPactlMs) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
    return std::nullopt;
  return QString::fromLocal8Bit(pactl.readAllStandardOutput());
}

QString Listed(const QStringList& arguments) {
  const std::optional<QString> listing = Pactl(arguments);
  if (!listing) throw std::runtime_error("command_player: pactl " + arguments.join(' ').toStdString() + " failed");
  return *listing;
}
}  // namespace

void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

TSession::TSession(TAudioEngine& engine, const TSystemOutput& output, const TServerDescription& server,
                   const QTemporaryDir& folder, QString moveTo, int afterMoveMs)
    : fEngine(engine), fOutput(output), fTone(server.rate), fPlayer(engine), fAfterMoveMs(afterMoveMs) {
  fSinks << QString::fromStdString(server.sink);
  if (!moveTo.isEmpty()) {
    fSinks << moveTo;
    // "30	bench	PipeWire	float32le 2ch 48000Hz	RUNNING"
    const QStringList listed = Listed({"list", "short", "sinks"}).split('\n');
    for (const QString& sink : fSinks) {
      for (const QString& line : listed)
        if (const QStringList fields = line.split('\t'); fields.size() > 1 && fields[1] == sink) fSinkIndexes << fields[0];
      if (fSinkIndexes.size() != fSinks.indexOf(sink) + 1)
        throw std::runtime_error("command_player: the server has no sink " + sink.toStdString());
    }
  }
  fSongA = folder.filePath("song_a.wav");
  fSongB = folder.filePath("song_b.wav");
  fTone.Write(fSongA, kSongSeconds, server.channels);
  fTone.Write(fSongB, kSongSeconds, server.channels);
  TToneSpec peerTone = ToneOf(kPeerToneSeconds * 1000, server.rate, server.channels);
  peerTone.frequency = static_cast<double>(server.rate) / WholeCyclePeriod(server.rate);
  peerTone.amplitude = kPeerToneAmplitude;
  fPeerSong = folder.filePath("peer.wav");
  WriteTone(fPeerSong, peerTone);
  fPaplay = std::make_unique<TPaplay>(fPeerSong);
  if (TMpv::IsInstalled())
    fMpv = std::make_unique<TMpv>(fPeerSong, folder.filePath("mpv.socket"));
  else
    std::printf("mpv is not installed (Debian package mpv): its figures are left out\n");
}

void TSession::PlayRound(int round) {
  fRound = round;
  const bool closed = round == 0 || WaitForIdleClose();
  fPlayer.Close();
  fPlayer.FileName = fSongA;
  fMoved = false;
  NoteSink(0);
  const size_t cold = fMarks.size();
  Given(kColdPlay, [&] { fPlayer.Open(), fPlayer.Play(); });
  if (!closed) fMarks[cold].unfit = "output still open";
  if (round == 0) CheckFormat();
  RunEventsFor(kSoundingMs);
  const bool moving = fSinks.size() > 1;
  if (moving) {
    // A new stream goes where the server chooses: heard on that sink.
    NoteSink(OurStream().second);
    fMarks[cold].sink = fOnSink;
    if (fUnfit && closed) fMarks[cold].unfit = fUnfit;
  }
  GiveCommands(fSongB);
  if (moving) {
    // As the headset is plugged in while a song plays, and clicked at a
    // while later.
    MoveOurStream(1, false);
    fMoved = true;
    RunEventsFor(fAfterMoveMs);
    GiveCommands(fSongA);
  }
  fPlayer.Stop();
  fPlayer.Close();
  fEngineSilentMs = SteadyNowMs();
  if (moving) MoveOurStream(0, true);
  RunEventsFor(kSilentMs);
  Noted(kPaplayStart, fPaplay->Start());
  RunEventsFor(kSoundingMs);
  Noted(kPaplayKill, fPaplay->Kill());
  RunEventsFor(kSilentMs);
  if (!fMpv) return;
  Noted(kMpvResume, fMpv->SetPause(false));
  RunEventsFor(kSoundingMs);
  Noted(kMpvPause, fMpv->SetPause(true));
  RunEventsFor(kSilentMs);
}

void TSession::GiveCommands(const QString& next) {
  // The window's Pause button asks for no report of its own.
  Given(kPause, [&] { fPlayer.SetNotify(false), fPlayer.PauseToggle(); });
  RunEventsFor(kSilentMs);
  Given(kResume, [&] { fPlayer.SetNotify(false), fPlayer.PauseToggle(); });
  RunEventsFor(kSoundingMs);
  // Ahead first, so that the way back does not run into the song's start.
  Jump(kSeekAhead, +3000);
  RunEventsFor(kSoundingMs);
  Jump(kSeekBack, -3000);
  RunEventsFor(kSoundingMs);
  Given(kStop, [&] { fPlayer.Stop(), fPlayer.Close(); });
  RunEventsFor(kSilentMs);
  fPlayer.FileName = next;
  Given(kWarmPlay, [&] { fPlayer.Open(), fPlayer.Play(); });
  RunEventsFor(kSoundingMs);
}

template <typename Command>
TMark& TSession::Given(TKindIndex kind, Command&& command) {
  const double at = SteadyNowMs();
  command();
  Noted(kind, at);
  TMark& mark = fMarks.back();
  mark.sink = fOnSink;
  mark.moved = fMoved;
  mark.unfit = fUnfit;
  return mark;
}

void TSession::Noted(TKindIndex kind, double atMs) { fMarks.push_back({fRound, kind, atMs, SteadyNowMs() - atMs}); }

// -3 s and +3 s as the window gives them: seek from the place heard, play,
// and pause again if the song was not playing.
void TSession::Jump(TKindIndex kind, int32_t offsetMs) {
  int32_t to = 0;
  TMark& mark = Given(kind, [&] {
    const TMPModes mode = fPlayer.Mode();
    to = fPlayer.Position() + offsetMs;
    fPlayer.Seek(to);
    fPlayer.Play();
    if (mode != mpPlaying) fPlayer.PauseToggle();
  });
  // Where Seek puts a place before the start or inside the song.
  mark.songFrame = int64_t{std::max(0, to)} * fTone.Rate() / 1000;
}

std::pair<QString, int> TSession::OurStream() const {
  // "Sink Input #58", then "Sink: 30" and, among its properties,
  // "media.name = "Belvorin"".
  const QString ours = QString("media.name = \"%1\"").arg(TPulseOutput::kStreamName);
  QString input, sink;
  for (const QString& line : Listed({"list", "sink-inputs"}).split('\n')) {
    const QString item = line.trimmed();
    if (item.startsWith("Sink Input #"))
      input = item.mid(12), sink.clear();
    else if (item.startsWith("Sink: "))
      sink = item.mid(6);
    else if (item == ours)
      return {input, static_cast<int>(fSinkIndexes.indexOf(sink))};
  }
  throw std::runtime_error("command_player: the server lists no stream of ours");
}

void TSession::NoteSink(int sink) {
  fOnSink = sink;
  fUnfit = sink < 0 ? "on neither sink" : nullptr;
}

void TSession::MoveOurStream(int to, bool back) {
  TMove move{fRound, back, 0, false, 0};
  const double from = SteadyNowMs();
  std::pair<QString, int> stream = OurStream();
  while (stream.second != to && move.asks < kMoveAsks) {
    Pactl({"move-sink-input", stream.first, fSinks[to]});
    ++move.asks;
    for (int look = 0; look < kMoveLooks; ++look) {
      stream = OurStream();
      if (stream.second == to) break;
      RunEventsFor(kMoveLookMs);
    }
  }
  move.done = stream.second == to;
  move.tookMs = SteadyNowMs() - from;
  fMoves.push_back(move);
  NoteSink(stream.second);
  if (!back && !fUnfit) fUnfit = move.asks == 0 ? "there before the move" : !move.done ? "not moved" : nullptr;
}

// Runs the event loop, checking every second as the window does, until the
// output has closed by idling and the engine's last sound is more than
// kColdAfterMs ago; false when it has not closed in time.
bool TSession::WaitForIdleClose() {
  bool closed = false;
  while (!closed || SteadyNowMs() - fEngineSilentMs < kColdAfterMs) {
    if (SteadyNowMs() - fEngineSilentMs > kColdAtMostMs) return false;
    RunEventsFor(kIdleCheckMs);
    closed = fEngine.CloseIfIdle();
  }
  return true;
}

void TSession::CheckFormat() const {
  const TDeviceFormat& format = fEngine.Format();
  const auto ms = [&](int frames) { return 1000.0 * frames / format.rate; };
  std::printf("the engine plays %s, %d Hz, %d channels; as its output opened: buffers of %.1f ms, latency %.1f ms,"
              " rewritable %.1f ms behind the steady frame\n",
              fOutput.IsDirect() ? "straight to the server" : "through SDL", format.rate, format.channels,
              ms(format.bufferFrames), ms(format.latencyFrames), ms(format.rewritableFrames));
  if (format.rate != fTone.Rate())
    throw std::runtime_error("command_player: the engine's output runs at " + std::to_string(format.rate) +
                             " Hz, the sink at " + std::to_string(fTone.Rate()) + " Hz");
}
