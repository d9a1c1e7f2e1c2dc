#pragma once
// What the desktop's player controls see of the player that owns them, and
// what they may ask of it. The owner implements TPlayerHost; the MPRIS
// service knows nothing else of it.
#include <QString>
#include <cstdint>
#include <optional>

enum class TPlaybackStatus { kStopped, kPlaying, kPaused };

// The song the player holds.
struct TTrack {
  int index = 0;                    // its place in the song list
  QString path;                     // its full path
  std::optional<int64_t> lengthMs;  // when known
  bool operator==(const TTrack&) const = default;
};

// The player at one moment: its status, which of its own commands it offers
// now, and the song it holds while it plays or is paused.
struct TPlayerSnapshot {
  TPlaybackStatus status = TPlaybackStatus::kStopped;
  bool canStart = false;        // start a song from its beginning
  bool canTogglePause = false;  // pause, or resume when paused
  bool canStop = false;
  bool canGoNext = false;
  std::optional<TTrack> track;
  bool operator==(const TPlayerSnapshot&) const = default;
};

// The owner's commands that a desktop control may run.
enum class TPlayerCommand { kStart, kTogglePause, kStop, kNext };

class TPlayerHost {
 public:
  virtual ~TPlayerHost() = default;
  virtual TPlayerSnapshot Snapshot() const = 0;
  // Where the song held stands now; 0 when none is.
  virtual int64_t PositionMs() const = 0;
  // Runs a command the snapshot offers.
  virtual void Run(TPlayerCommand command) = 0;
  // Brings the player's window to the front.
  virtual void Raise() = 0;
  // Ends the program the way its own quit command does.
  virtual void Quit() = 0;
  // The name of the player's desktop entry, without ".desktop".
  virtual QString DesktopEntry() const = 0;
};
