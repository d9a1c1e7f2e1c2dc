/*
 * Maps each MPRIS call to at most one player command, judged from a single snapshot. Play, and
 * PlayPause while not playing, go through PlayCommand; every other case goes through If, which
 * yields nothing unless the snapshot offers the command.
 */
#include "mpris/player_calls.h"

namespace {

// Play: a paused song resumes, a stopped player starts; playing goes on.
std::optional<TPlayerCommand> PlayCommand(const TPlayerSnapshot& player) {
  if (player.status == TPlaybackStatus::kPaused && player.canTogglePause) return TPlayerCommand::kTogglePause;
  if (player.status == TPlaybackStatus::kStopped && player.canStart) return TPlayerCommand::kStart;
  return std::nullopt;
}

// Returns the command only when offered is true, otherwise nullopt, so the caller runs nothing.
std::optional<TPlayerCommand> If(bool offered, TPlayerCommand command) {
  return offered ? std::optional(command) : std::nullopt;
}

}  // namespace

std::optional<TPlayerCommand> CommandFor(TPlayerCall call, const TPlayerSnapshot& player) {
  const bool playing = player.status == TPlaybackStatus::kPlaying;
  switch (call) {
    case TPlayerCall::kPlay:
      return PlayCommand(player);
    case TPlayerCall::kPause:
      return If(playing && player.canTogglePause, TPlayerCommand::kTogglePause);
    case TPlayerCall::kPlayPause:
      // While playing, PlayPause acts like Pause; otherwise it is exactly Play, so a paused song
      // resumes and a stopped player starts.
      return playing ? If(player.canTogglePause, TPlayerCommand::kTogglePause) : PlayCommand(player);
    case TPlayerCall::kStop:
      return If(player.canStop, TPlayerCommand::kStop);
    case TPlayerCall::kNext:
      return If(player.canGoNext, TPlayerCommand::kNext);
  }
  // Reached only for a value outside the five enumerators, which gets no command.
  return std::nullopt;
}

bool CanPlay(const TPlayerSnapshot& player) { return player.canStart || player.canTogglePause; }

bool CanPause(const TPlayerSnapshot& player) { return player.canTogglePause; }
