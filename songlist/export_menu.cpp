// File > Export SongList: the song list, gaps included, written as one
// sound file while the window goes on. Its dialog starts where the last
// song-list file was, proposing that name with the sound file's
// extension; the extension chosen picks WAV or FLAC. A progress window
// shows the song being written and can cancel it; failures are told as
// Save tells its own, and leave any old file whole.
#include <algorithm>

#include "app/main_window.h"
#include "app/messages.h"
#include "media/list_export.h"
#include "songlist/song_list_texts.h"
#include "util/path_join.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {

// In the folder of the last song-list file, under its name with the sound
// file's extension; else in the start folder.
TFileDialogRequest ExportDialog(const TFormMain& form) {
  TFileDialogRequest request{.folder = form.StartDir,
                             .fileName = kExportFileName,
                             .filters = kExportFilters,
                             .defaultSuffix = kExportSuffix};
  if (!form.SongListFileName.isEmpty()) {
    const TPathParts last = SplitPath(form.SongListFileName);
    const qsizetype dot = last.name.lastIndexOf(QLatin1Char('.'));
    request.folder = last.folder;
    request.fileName = (dot > 0 ? last.name.left(dot) : last.name) + QLatin1Char('.') + kExportSuffix;
  }
  return request;
}

int Permille(const TListRenderProgress& progress) {
  if (progress.frames <= 0) return 0;
  return static_cast<int>(std::min<int64_t>(1000, progress.framesDone * 1000 / progress.frames));
}

}  // namespace

void TFormMain::MenuFileExportSongListClick() {
  if (ListSong->Count() == 0) {
    Messages.Information(kNothingToExport);
    return;
  }
  if (ListExport->IsRunning()) {
    Messages.Information(kExportStillRunning);
    return;
  }
  const std::optional<QString> path = Messages.SaveFileName(ExportDialog(*this));
  if (!path) return;
  ListExport->Start({.songs = ListSong->Model().Items(),
                     .intervalMs = SpinInterval->TextValue(),
                     .destination = *path,
                     .container = ExportContainerOf(*path)});
  ProgressExport = Messages.ShowProgress(kExportProgressTitle);
  ProgressExport->OnCancel = [this] { Run(&TFormMain::ProgressExportCancel); };
}

void TFormMain::ProgressExportCancel() { ListExport->Cancel(); }

void TFormMain::ListExportProgress() {
  if (!ProgressExport) return;
  const TListRenderProgress& progress = ListExport->Progress();
  const QStringList& songs = ListExport->Request().songs;
  ProgressExport->Update(ExportProgressText(progress.song + 1, static_cast<int>(songs.size()), songs.value(progress.song)),
                         Permille(progress));
}

void TFormMain::ListExportNotify() {
  ProgressExport.reset();
  switch (ListExport->Outcome()) {
    case TListExport::kWritten:
    case TListExport::kCancelled: return;
    case TListExport::kSongFailed: Messages.Information(kCannotExport + ListExport->FailureText()); return;
    case TListExport::kWriteFailed:
      Messages.Information(kCannotWrite + ListExport->Request().destination + ": " + ListExport->FailureText());
      return;
  }
}
