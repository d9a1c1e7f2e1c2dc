// File > Open SongList and File > Save SongList. The dialogs start at the
// last song-list file opened or saved, or in the start folder; read and
// write failures are told as information, and leave the list, the file and
// the window as they were.
#include <QLabel>
#include <QPushButton>

#include "app/main_window.h"
#include "app/messages.h"
#include "app/window_texts.h"
#include "songlist/song_list_file.h"
#include "songlist/song_list_texts.h"
#include "util/path_join.h"
#include "util/whole_file.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

// The dialogs open where the last song-list file was, proposing its name.
TFileDialogRequest SongListDialog(const TFormMain& form, const QString& defaultSuffix) {
  TFileDialogRequest request{.folder = form.StartDir,
                             .fileName = kSongListPattern,
                             .filters = kSongListFilters,
                             .defaultSuffix = defaultSuffix};
  if (!form.SongListFileName.isEmpty()) {
    const TPathParts last = SplitPath(form.SongListFileName);
    request.folder = last.folder;
    request.fileName = last.name;
  }
  return request;
}

void ShowSongListFile(TFormMain& form, const QString& path) {
  form.SongListFileName = path;
  SetCaption(&form, path);
}

}  // namespace

void TFormMain::MenuFileOpenSongListClick() {
  const std::optional<QString> path = Messages.OpenFileName(SongListDialog(*this, QString()));
  if (!path) return;
  QString error;
  const std::optional<QByteArray> bytes = ReadWholeFile(*path, error);
  if (!bytes) {
    Messages.Information(kCannotRead + *path);
    return;
  }
  ListSong->Model().Replace(ReadSongList(*bytes));
  ShowSongListFile(*this, *path);
  ButtonPlay->setEnabled(true);
  ListTime->Model().Clear();
  SetCaption(ButtonCount, kCountCaption);
  SetCaption(LabelSongCount, QString::number(ListSong->Count()));
}

void TFormMain::MenuFileSaveSongListClick() {
  if (ListSong->Count() == 0) {
    Messages.Information(kNothingToSave);
    return;
  }
  const std::optional<QString> path = Messages.SaveFileName(SongListDialog(*this, kSongListSuffix));
  if (!path) return;
  // A list that this format cannot hold as it is fails like a write: the
  // old file stays as it was.
  const std::optional<QByteArray> bytes = WriteSongList(ListSong->Model().Items());
  QString error;
  if (!bytes || !ReplaceWholeFile(*path, *bytes, error)) {
    Messages.Information(kCannotWrite + *path);
    return;
  }
  ShowSongListFile(*this, *path);
}
