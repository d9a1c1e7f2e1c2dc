// The candidate preview: the file selected in the browser, heard on its own
// player (the WAV family only) before it is added. ButtonTestPlay's caption
// is the preview's state, which the song list's editing reads too.
#include <QPushButton>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/window_texts.h"
#include "media/media_player.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

void TFormMain::ButtonTestPlayClick() {
  const QString candidate = FileList->FileName();
  if (candidate.isEmpty()) {
    Messages.Information(kNoFileSelected);
    return;
  }
  if (CaptionIs(ButtonTestPlay, kPreviewIdleCaption)) {
    MediaPlayer1->FileName = candidate;
    MediaPlayer1->Open();
    MediaPlayer1->Play();
    ButtonPlay->setEnabled(false);
    ButtonStop->setEnabled(false);
    SetCaption(ButtonTestPlay, kPreviewRunningCaption);
  } else {
    MediaPlayer1->Stop();
    MediaPlayer1->Close();
    SetCaption(ButtonTestPlay, kPreviewIdleCaption);
    if (ListSong->Count() > 0) ButtonPlay->setEnabled(true);
  }
}

// Whatever ends the preview, its report puts the button back.
void TFormMain::MediaPlayer1Notify() {
  MediaPlayer1->Close();
  SetCaption(ButtonTestPlay, kPreviewIdleCaption);
}
