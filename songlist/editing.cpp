// Building and editing the song list from the candidate browser.
#include <QPushButton>
#include <QLabel>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/window_texts.h"
#include "media/media_player.h"
#include "songlist/song_count.h"
#include "songlist/song_list_texts.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"
#include "util/path_join.h"
#include "util/text_lines.h"

#include <stdexcept>

namespace {

// After the song list grew: it can be played unless a preview is running,
// and any total shown is stale.
void SongsAdded(TFormMain& form) {
  if (CaptionIs(form.ButtonTestPlay, kPreviewIdleCaption)) form.ButtonPlay->setEnabled(true);
  SetCaption(form.ButtonCount, kCountCaption);
}

// A name whose bytes are not UTF-8 no longer names its file: it could
// only fail on Play and Count, so it does not go into the list.
void RequireNameThatNamesTheFile(const QString& path) {
  if (HoldsUndecodedBytes(path)) throw std::runtime_error((path + ": " + kUndecodedNameReason).toStdString());
}

}  // namespace

// Paths are kept exactly as the browser gives them: on a case-sensitive file
// system another letter case names another file, or none.
void TFormMain::ButtonAddClick() {
  const QString path = FileList->FileName();
  if (path.isEmpty()) {
    Messages.Information(kNoFileSelected);
    return;
  }
  RequireNameThatNamesTheFile(path);
  const int count = ReadSongCount(*this);
  if (SongListHas(*this, path, count) &&
      Messages.Caution(kAddDuplicateQuestion, TCautionButtons::OkCancel) ==
          TCautionAnswer::Cancel)
    return;
  ListSong->Model().Append(path);
  SetCaption(LabelSongCount, QString::number(count + 1));
  SongsAdded(*this);
}

void TFormMain::AddAllClick() {
  const QString folder = FileList->Directory();
  QStringList paths;
  paths.reserve(FileList->Names().size());
  bool repetition = false;
  QStringList unusable;
  for (const QString& name : FileList->Names()) {
    QString path = JoinPath(folder, name);
    if (HoldsUndecodedBytes(path)) {
      unusable << path;
      continue;
    }
    // Names within one folder differ, so only the list as it was can hold
    // this path already.
    if (!repetition && ListSong->Model().Contains(path)) repetition = true;
    paths << std::move(path);
  }
  ListSong->Model().Append(paths);
  SetCaption(LabelSongCount, QString::number(ListSong->Count()));
  SongsAdded(*this);
  if (repetition) Messages.Caution(kListHasRepetition, TCautionButtons::Ok);
  // The others are in; these could only fail later, on Play or Count.
  if (!unusable.isEmpty()) RequireNameThatNamesTheFile(unusable.join(", "));
}

void DeleteSong(TFormMain& form) {
  const int index = form.ListSong->ItemIndex();
  if (index < 0) {
    form.Messages.Information(kNoSongSelected);
    return;
  }
  form.ListSong->Model().Delete(index);
  form.ListSong->SetItemIndex(index);
  form.ListTime->Model().Delete(index);
  form.ListTime->SetItemIndex(index);
  form.ListTime->SetTopIndex(form.ListSong->TopIndex());
  SetCaption(form.LabelSongCount, QString::number(form.ListSong->Count()));
  SetCaption(form.ButtonCount, kCountCaption);
  if (form.ListSong->Count() == 0) {
    form.MediaPlayer2->Close();
    form.ButtonPlay->setEnabled(false);
    SetCaption(form.ButtonPause, kPauseCaption);
    form.ButtonPause->setEnabled(false);
    form.ButtonStop->setEnabled(false);
  }
}

void TFormMain::ButtonDeleteClick() { DeleteSong(*this); }

void TFormMain::DeleteKeyPress(int key) {
  if (key == Qt::Key_Delete) DeleteSong(*this);
}

namespace {

// Swaps the selected song with its neighbour at offset (-1 up, +1 down),
// and the time entries with them while the time list has any.
void MoveSelectedSong(TFormMain& form, int offset) {
  const int index = form.ListSong->ItemIndex();
  if (index < 0) {
    form.Messages.Information(kNoSongSelected);
    return;
  }
  const int target = index + offset;
  if (target < 0 || target >= form.ListSong->Count()) return;
  form.ListSong->Model().Exchange(index, target);
  form.ListSong->SetItemIndex(target);
  if (form.ListTime->Count() > 0) {
    form.ListTime->Model().Exchange(index, target);
    form.ListTime->SetItemIndex(target);
  }
}

}  // namespace

void TFormMain::ButtonUpClick() { MoveSelectedSong(*this, -1); }

void TFormMain::ButtonDownClick() { MoveSelectedSong(*this, +1); }

void TFormMain::MenuFileNewSongListClick() {
  ListSong->Model().Clear();
  ListTime->Model().Clear();
  SetCaption(ButtonCount, kCountCaption);
  SetCaption(LabelSongCount, QString::number(0));
  ButtonPlay->setEnabled(false);
  ButtonPause->setEnabled(false);
  ButtonStop->setEnabled(false);
}

void TFormMain::ListSongClick() {
  ListTime->SetItemIndex(ListSong->ItemIndex());
  ListTime->SetTopIndex(ListSong->TopIndex());
}

void TFormMain::ListTimeClick() {
  ListSong->SetItemIndex(ListTime->ItemIndex());
  ListSong->SetTopIndex(ListTime->TopIndex());
}
