#pragma once
// The commands the benchmark gives, each as the window gives it, and the
// peers' beside them, round after round, each noted with the steady-clock
// time right before it was given; with a second sink, given again after our
// stream has been moved there, as a desktop moves it when a headset is
// plugged in.
#include "audio/system_output.h"
#include "media/media_player.h"
#include "monitor_recorder.h"
#include "peer_players.h"
#include "position_tone.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TAudioEngine;

// How a command is heard: at the first frame that sounds, the last one
// before silence, or the first frame of the place a seek leads to.
enum class THeard { kSound, kSilence, kNewPlace };

enum TKindIndex {
  kPause, kResume, kStop, kSeekBack, kSeekAhead, kWarmPlay, kColdPlay,
  kPaplayStart, kPaplayKill, kMpvResume, kMpvPause, kKindCount
};

// The kinds given again once our stream is moved: all of ours but the cold
// play, which opens a stream of its own wherever the server puts it.
inline constexpr int kMovedKindCount = kColdPlay;

struct TKind {
  const char* name;
  const char* label;
  THeard heard;
};

inline constexpr TKind kKinds[kKindCount] = {
    {"Pause", "Pause (PauseToggle while playing), click to silence", THeard::kSilence},
    {"Resume", "Resume (PauseToggle while paused), click to sound", THeard::kSound},
    {"Stop", "Stop (Stop, Close), click to silence", THeard::kSilence},
    {"-3 s", "-3 s (Seek, Play) while playing, click to the new place", THeard::kNewPlace},
    {"+3 s", "+3 s (Seek, Play) while playing, click to the new place", THeard::kNewPlace},
    {"warm Play", "warm Play (Open, Play; another song just stopped), click to sound", THeard::kSound},
    {"cold Play", "cold Play (Open, Play; the output closed by idling), click to sound", THeard::kSound},
    {"paplay started", "peer: paplay started, start to sound", THeard::kSound},
    {"paplay killed", "peer: paplay killed (SIGKILL), kill to silence", THeard::kSilence},
    {"mpv resumed", "peer: mpv resumed over IPC, write to sound", THeard::kSound},
    {"mpv paused", "peer: mpv paused over IPC, write to silence", THeard::kSilence},
};

// One command given: when, how long the call took, for a seek the place in
// the song it leads to, and which sink's recording it is heard in.
struct TMark {
  int round;
  TKindIndex kind;
  double atMs;
  double tookMs;
  int64_t songFrame = 0;
  int sink = 0;        // 0 the default sink, 1 the one our stream is moved to, -1 neither
  bool moved = false;  // given after our stream was moved to sink 1
  // Why it counts for nothing ("output still open": a cold play whose
  // output had not closed); none when it counts.
  const char* unfit = nullptr;
};

// One move of our stream: to the second sink, or back to the first at the
// end of a round, so that the next round's cold play opens where the first
// did (PipeWire's session manager puts a new stream where the last one of
// its program was moved to).
struct TMove {
  int round;
  bool back;
  int asks;       // move-sink-input given; 0 when it was there already
  bool done;      // found on the sink asked for
  double tookMs;  // from the first look to finding it there
};

class TSession {
 public:
  // Writes the songs into `folder` at the sink's rate and channels, so that
  // the recording can be compared with them frame for frame, and starts
  // mpv when it is installed. With `moveTo`, a second sink, each round
  // moves our stream there and gives its commands again, the first of them
  // `afterMoveMs` after the server has it there.
  TSession(TAudioEngine& engine, const TSystemOutput& output, const TServerDescription& server,
           const QTemporaryDir& folder, QString moveTo = {}, int afterMoveMs = 0);

  // A cold play, pause, resume, +3 s, -3 s, stop and a warm play; with a
  // second sink, our stream moved there as the warm play sounds, the same
  // but the cold play again, and the stream moved back; then the peers. A
  // round after the first begins once the output has closed.
  void PlayRound(int round);

  const TPositionTone& Tone() const { return fTone; }
  const std::vector<TMark>& Marks() const { return fMarks; }
  const std::vector<TMove>& Moves() const { return fMoves; }
  // The sinks by the marks' numbers: the default one, and the second.
  const QStringList& Sinks() const { return fSinks; }

 private:
  template <typename Command>
  TMark& Given(TKindIndex kind, Command&& command);
  void Noted(TKindIndex kind, double atMs);
  void Jump(TKindIndex kind, int32_t offsetMs);
  // Pause, resume, +3 s, -3 s, stop, and a warm play of `next`.
  void GiveCommands(const QString& next);
  // Moves our stream to sink `to` of fSinks and waits until the server has
  // it there; notes where it is in fOnSink.
  void MoveOurStream(int to, bool back);
  // Our stream's sink input, and its sink by fSinks (-1: on neither).
  std::pair<QString, int> OurStream() const;
  // Notes where our stream is now, for the commands given from now on.
  void NoteSink(int sink);
  bool WaitForIdleClose();
  void CheckFormat() const;

  TAudioEngine& fEngine;
  const TSystemOutput& fOutput;
  TPositionTone fTone;
  TMediaPlayer fPlayer;
  QString fSongA, fSongB, fPeerSong;
  std::unique_ptr<TPaplay> fPaplay;
  std::unique_ptr<TMpv> fMpv;
  std::vector<TMark> fMarks;
  QStringList fSinks;
  QStringList fSinkIndexes;  // the server's, by fSinks
  std::vector<TMove> fMoves;
  int fAfterMoveMs;
  int fRound = 0;
  int fOnSink = 0;  // where our stream is, by fSinks; -1 on neither
  bool fMoved = false;
  const char* fUnfit = nullptr;  // why the commands given now count for nothing
  double fEngineSilentMs = 0;
};

// Runs the event loop for `ms`, as the window's runs between clicks.
void RunEventsFor(int ms);
