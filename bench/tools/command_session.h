#pragma once
// The commands the benchmark gives, each as the window gives it, and the
// peers' beside them, round after round, each noted with the steady-clock
// time right before it was given.
#include "audio/system_output.h"
#include "media/media_player.h"
#include "monitor_recorder.h"
#include "peer_players.h"
#include "position_tone.h"

#include <QTemporaryDir>
#include <cstdint>
#include <memory>
#include <vector>

class TAudioEngine;

// How a command is heard: at the first frame that sounds, the last one
// before silence, or the first frame of the place a seek leads to.
enum class THeard { kSound, kSilence, kNewPlace };

enum TKindIndex {
  kPause, kResume, kStop, kSeekBack, kSeekAhead, kWarmPlay, kColdPlay,
  kPaplayStart, kPaplayKill, kMpvResume, kMpvPause, kKindCount
};

struct TKind {
  const char* label;
  THeard heard;
};

inline constexpr TKind kKinds[kKindCount] = {
    {"Pause (PauseToggle while playing), click to silence", THeard::kSilence},
    {"Resume (PauseToggle while paused), click to sound", THeard::kSound},
    {"Stop (Stop, Close), click to silence", THeard::kSilence},
    {"-3 s (Seek, Play) while playing, click to the new place", THeard::kNewPlace},
    {"+3 s (Seek, Play) while playing, click to the new place", THeard::kNewPlace},
    {"warm Play (Open, Play; another song just stopped), click to sound", THeard::kSound},
    {"cold Play (Open, Play; the output closed by idling), click to sound", THeard::kSound},
    {"peer: paplay started, start to sound", THeard::kSound},
    {"peer: paplay killed (SIGKILL), kill to silence", THeard::kSilence},
    {"peer: mpv resumed over IPC, write to sound", THeard::kSound},
    {"peer: mpv paused over IPC, write to silence", THeard::kSilence},
};

// One command given: when, how long the call took, and for a seek the
// place in the song it leads to.
struct TMark {
  int round;
  TKindIndex kind;
  double atMs;
  double tookMs;
  int64_t songFrame = 0;
  bool valid = true;  // false: a cold play whose output had not closed
};

class TSession {
 public:
  // Writes the songs into `folder` at the sink's rate and channels, so that
  // the recording can be compared with them frame for frame, and starts
  // mpv when it is installed.
  TSession(TAudioEngine& engine, const TSystemOutput& output, const TServerDescription& server,
           const QTemporaryDir& folder);

  // A cold play, pause, resume, +3 s, -3 s, stop and a warm play, then the
  // peers; a round after the first begins once the output has closed.
  void PlayRound(int round);

  const TPositionTone& Tone() const { return fTone; }
  const std::vector<TMark>& Marks() const { return fMarks; }

 private:
  template <typename Command>
  TMark& Given(TKindIndex kind, Command&& command);
  void Noted(TKindIndex kind, double atMs);
  void Jump(TKindIndex kind, int32_t offsetMs);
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
  int fRound = 0;
  double fEngineSilentMs = 0;
};

// Runs the event loop for `ms`, as the window's runs between clicks.
void RunEventsFor(int ms);
