#pragma once
// The song list player's states, as the window's controls show them. Each
// function sets its state's row: the player buttons, the candidate Play,
// the New and Open menu items and the position timer. A handler whose steps
// match no row (deleting the last song) keeps its own, and a song that fails
// to open leaves the row that was shown.
class TFormMain;

// Idle, after Stop: nothing to pause, stop or skip; the candidate preview
// can be used again and no position is shown.
void ShowIdle(TFormMain& form);
// Playing, after Play: every player button usable; the candidate preview
// and New and Open wait until the list stops.
void ShowPlaying(TFormMain& form);
// A song started by Next: Pause (reading "Pause"), -3, +3 and the position
// timer come on; the rest of Playing is already shown.
void ShowSongStarted(TFormMain& form);
// Ended, after the last song or Next on it: like Idle, but the candidate
// Play stays as it was and the position is left to the caller.
void ShowEnded(TFormMain& form);
