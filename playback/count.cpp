// Count: every song's length into the time list and the list's total onto
// the Count button, measured on the song list's own player, which ends any
// playback first. The window handles nothing else until the count is over.
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/window_texts.h"
#include "media/media_player.h"
#include "util/min_sec_text.h"
#include "playback/playback_texts.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

// The lengths measured so far go into the time list in one step when the
// count ends, however it ends: appending row by row would lay the list out
// again for every song.
class TTimeListFiller {
 public:
  explicit TTimeListFiller(TListBox& list) : fList(list) {}
  ~TTimeListFiller() { fList.Model().Append(fTimes); }
  void Add(const QString& time) { fTimes.append(time); }

 private:
  TListBox& fList;
  QStringList fTimes;
};

// The busy cursor while the count holds the window, put back however it ends.
class TBusyCursor {
 public:
  TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

void TFormMain::ButtonCountClick() {
  if (ListSong->Count() == 0) {
    Messages.Information(kNothingToCount);
    return;
  }
  // 64 bits: 32 would overflow past 24 days of songs.
  int64_t totalMs = 0;
  ButtonTestPlay->setEnabled(false);
  ListTime->Model().Clear();
  SetCaption(ButtonCount, kCountCaption);
  for (QPushButton* button : {ButtonPlay, ButtonMinus, ButtonPlus, ButtonPause, ButtonStop, ButtonNext})
    button->setEnabled(false);
  TimerPositionDisplay->stop();
  SetCaption(LabelPosition, kNoPositionCaption);
  MediaPlayer2->Close();
  {
    const TBusyCursor busy;
    TTimeListFiller times(*ListTime);
    for (const QString& song : ListSong->Model().Items()) {
      MediaPlayer2->FileName = song;
      MediaPlayer2->Open();
      const int32_t lengthMs = MediaPlayer2->TrackLength(1);
      totalMs += lengthMs;
      times.Add(FormatMinSec(lengthMs));
      MediaPlayer2->Close();
    }
  }
  SetCaption(ButtonCount, FormatMinSec(totalMs));
  ButtonPlay->setEnabled(true);
  ButtonTestPlay->setEnabled(true);
}
