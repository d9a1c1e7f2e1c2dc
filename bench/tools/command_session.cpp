#include "command_session.h"

#include "audio/audio_engine.h"
#include "steady_ms.h"
#include "support/sound_fixtures.h"

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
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
}  // namespace

void RunEventsFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

TSession::TSession(TAudioEngine& engine, const TSystemOutput& output, const TServerDescription& server,
                   const QTemporaryDir& folder)
    : fEngine(engine), fOutput(output), fTone(server.rate), fPlayer(engine) {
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
  Given(kColdPlay, [&] { fPlayer.Open(), fPlayer.Play(); }).valid = closed;
  if (round == 0) CheckFormat();
  RunEventsFor(kSoundingMs);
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
  fPlayer.FileName = fSongB;
  Given(kWarmPlay, [&] { fPlayer.Open(), fPlayer.Play(); });
  RunEventsFor(kSoundingMs);
  fPlayer.Stop();
  fPlayer.Close();
  fEngineSilentMs = SteadyNowMs();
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

template <typename Command>
TMark& TSession::Given(TKindIndex kind, Command&& command) {
  const double at = SteadyNowMs();
  command();
  Noted(kind, at);
  return fMarks.back();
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
