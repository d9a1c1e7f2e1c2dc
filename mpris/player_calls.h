#pragma once
// The MPRIS player calls and what each one runs of the player's own
// commands, decided from a snapshot: a call the player does not offer at
// that moment runs nothing. The Can* properties say the same.
#include <optional>

#include "mpris/player_host.h"

enum class TPlayerCall { kPlay, kPause, kPlayPause, kStop, kNext };

std::optional<TPlayerCommand> CommandFor(TPlayerCall call, const TPlayerSnapshot& player);

// Play or PlayPause can start or resume a song.
bool CanPlay(const TPlayerSnapshot& player);
// Pause or PlayPause can pause the song, or it is paused already.
bool CanPause(const TPlayerSnapshot& player);
