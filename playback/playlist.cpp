// Playing the song list in order, with the gap from SpinInterval between
// songs, and the player buttons.
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "app/main_window.h"
#include "app/window_texts.h"
#include "media/gap_clock.h"
#include "media/media_player.h"
#include "util/min_sec_text.h"
#include "playback/player_state.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {

// Makes song CurrentSong the selected one in both lists and loads it.
void SelectAndLoadCurrentSong(TFormMain& form) {
  form.ListSong->SetItemIndex(form.CurrentSong);
  form.ListTime->SetItemIndex(form.CurrentSong);
  form.ListTime->SetTopIndex(form.ListSong->TopIndex());
  form.MediaPlayer2->Close();
  form.MediaPlayer2->FileName = form.ListSong->Item(form.CurrentSong);
}

int SelectedOrFirst(const TListBox& list) { return list.ItemIndex() < 0 ? 0 : list.ItemIndex(); }

}  // namespace

void TFormMain::ButtonPlayClick() {
  CurrentSong = SelectedOrFirst(*ListSong);
  ListSong->SetItemIndex(CurrentSong);
  MediaPlayer2->FileName = ListSong->Item(CurrentSong);
  MediaPlayer2->Open();
  MediaPlayer2->Play();
  ShowPlaying(*this);
}

void TFormMain::MediaPlayer2Notify() {
  if (MediaPlayer2->NotifyValue() != nvSuccessful) return;
  if (CurrentSong < ListSong->Count() - 1) {
    ++CurrentSong;
    SelectAndLoadCurrentSong(*this);
    // The gap is waited out here, in the handler: nothing else happens in
    // the window until the next song has started.
    const TGapClock::TTime songEnded = GapClock.EndMoment(MediaPlayer2->NotifyEndFrame());
    const std::optional<int64_t> startFrame =
        GapClock.WaitUntil(songEnded + std::chrono::milliseconds(SpinInterval->TextValue()));
    MediaPlayer2->Open();
    MediaPlayer2->Play(startFrame);
  } else {
    MediaPlayer2->Close();
    ShowEnded(*this);
    SetCaption(LabelPosition, kNoPositionCaption);
  }
}

void TFormMain::ButtonNextClick() {
  CurrentSong = SelectedOrFirst(*ListSong);
  if (CurrentSong < ListSong->Count() - 1) {
    ++CurrentSong;
    SelectAndLoadCurrentSong(*this);
    MediaPlayer2->Open();
    MediaPlayer2->Play();
    ShowSongStarted(*this);
  } else {
    MediaPlayer2->Close();
    ShowEnded(*this);  // the position shown stays
  }
}

void TFormMain::ButtonStopClick() {
  MediaPlayer2->Stop();
  MediaPlayer2->Close();
  ShowIdle(*this);
}

void TFormMain::ButtonPauseClick() {
  SetCaption(ButtonPause, CaptionIs(ButtonPause, kPauseCaption) ? kResumeCaption : kPauseCaption);
  // Without a report of its own the toggle cannot pass for a song's end.
  MediaPlayer2->SetNotify(false);
  MediaPlayer2->PauseToggle();
}

namespace {

// -3 s and +3 s: seek, play, and pause again if the song was not playing,
// so that a paused song stays paused at its new place.
void Jump(TFormMain& form, int32_t offsetMs) {
  const TMPModes mode = form.MediaPlayer2->Mode();
  form.MediaPlayer2->Seek(form.MediaPlayer2->Position() + offsetMs);
  form.MediaPlayer2->Play();
  if (mode != mpPlaying) form.MediaPlayer2->PauseToggle();
}

}  // namespace

void TFormMain::ButtonMinusClick() { Jump(*this, -3000); }

void TFormMain::ButtonPlusClick() { Jump(*this, +3000); }

void TFormMain::TimerPositionDisplayTimer() {
  SetCaption(LabelPosition, FormatMinSec(MediaPlayer2->Position()));
  LabelPosition->repaint();
}
