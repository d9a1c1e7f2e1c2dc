/*
 * Sets the window's controls for each player state through two shared helpers. EnablePlayerButtons
 * also resets Pause's caption, and EnableNewAndOpen switches both song-list menu items together.
 */
#include "playback/player_state.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/main_window.h"
#include "app/window_texts.h"
#include "widgets/caption.h"

namespace {

void EnableNewAndOpen(TFormMain& form, bool enabled) {
  form.MenuFileNewSongList->setEnabled(enabled);
  form.MenuFileOpenSongList->setEnabled(enabled);
}

// Pause reads "Pause" and, with -3, +3, Stop and Next, is usable or not.
void EnablePlayerButtons(TFormMain& form, bool enabled) {
  form.ButtonMinus->setEnabled(enabled);
  form.ButtonPlus->setEnabled(enabled);
  form.ButtonPause->setEnabled(enabled);
  // The caption is reset whether the buttons are being enabled or disabled, so after Stop or a new
  // Play the button never still reads Resume.
  SetCaption(form.ButtonPause, kPauseCaption);
  form.ButtonStop->setEnabled(enabled);
  form.ButtonNext->setEnabled(enabled);
}

}  // namespace

void ShowIdle(TFormMain& form) {
  form.TimerPositionDisplay->stop();
  SetCaption(form.LabelPosition, kNoPositionCaption);
  EnablePlayerButtons(form, false);
  form.ButtonTestPlay->setEnabled(true);
  EnableNewAndOpen(form, true);
}

void ShowPlaying(TFormMain& form) {
  EnablePlayerButtons(form, true);
  form.ButtonTestPlay->setEnabled(false);
  EnableNewAndOpen(form, false);
  form.TimerPositionDisplay->start();
}

void ShowSongStarted(TFormMain& form) {
  // Stop, Next, New and Open are left as they are, on the assumption that the Playing row is
  // already shown.
  form.ButtonPause->setEnabled(true);
  SetCaption(form.ButtonPause, kPauseCaption);
  form.ButtonMinus->setEnabled(true);
  form.ButtonPlus->setEnabled(true);
  form.TimerPositionDisplay->start();
}

void ShowEnded(TFormMain& form) {
  EnablePlayerButtons(form, false);
  EnableNewAndOpen(form, true);
  form.TimerPositionDisplay->stop();
}
