// Which handler each event runs. Every one goes through the error dispatch.
#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "app/main_window.h"
#include "media/list_export.h"
#include "media/media_player.h"
#include "widgets/directory_list_box.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

// Each connection below but the last runs its handler through Run, so every such event ends with
// EventHandled and any exception becomes an error report.
void TFormMain::ConnectHandlers() {
  // The window is each connection's context, so the connections end when the window is destroyed.
  auto onClick = [this](QPushButton* button, void (TFormMain::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { Run(handler); });
  };
  auto onMenu = [this](QAction* item, void (TFormMain::*handler)()) {
    connect(item, &QAction::triggered, this, [this, handler] { Run(handler); });
  };

  // A report of a song that failed as it played runs its handler like any
  // other; the failure then reaches the error report.
  auto onNotify = [this](TMediaPlayer* player, void (TFormMain::*handler)()) {
    connect(player, &TMediaPlayer::OnNotify, this, [this, player, handler] {
      // Read outside Run, so the handler lambda keeps copies of the report and its failure text as
      // they were when the signal arrived.
      const bool failed = player->NotifyValue() == nvFailure;
      const QString failure = player->FailureText();
      Run([this, handler, failed, failure] {
        (this->*handler)();
        // Thrown after the handler has run in full; Dispatch then shows the failure text, with a
        // period added, as the error report.
        if (failed) throw std::runtime_error(failure.toStdString());
      });
    });
  };

  onClick(ButtonTestPlay, &TFormMain::ButtonTestPlayClick);
  onClick(ButtonAdd, &TFormMain::ButtonAddClick);
  onClick(AddAll, &TFormMain::AddAllClick);
  onClick(ButtonDelete, &TFormMain::ButtonDeleteClick);
  onClick(ButtonUp, &TFormMain::ButtonUpClick);
  onClick(ButtonDown, &TFormMain::ButtonDownClick);
  onClick(ButtonPlay, &TFormMain::ButtonPlayClick);
  onClick(ButtonNext, &TFormMain::ButtonNextClick);
  onClick(ButtonStop, &TFormMain::ButtonStopClick);
  onClick(ButtonPause, &TFormMain::ButtonPauseClick);
  onClick(ButtonMinus, &TFormMain::ButtonMinusClick);
  onClick(ButtonPlus, &TFormMain::ButtonPlusClick);
  onClick(ButtonCount, &TFormMain::ButtonCountClick);
  onNotify(MediaPlayer1, &TFormMain::MediaPlayer1Notify);
  onNotify(MediaPlayer2, &TFormMain::MediaPlayer2Notify);
  // The export's reports, like the players', arrive through the event loop.
  connect(ListExport, &TListExport::OnProgress, this, [this] { Run(&TFormMain::ListExportProgress); });
  connect(ListExport, &TListExport::OnNotify, this, [this] { Run(&TFormMain::ListExportNotify); });
  connect(TimerPositionDisplay, &QTimer::timeout, this, [this] { Run(&TFormMain::TimerPositionDisplayTimer); });
  connect(ListSong, &TListBox::Click, this, [this] { Run(&TFormMain::ListSongClick); });
  connect(ListTime, &TListBox::Click, this, [this] { Run(&TFormMain::ListTimeClick); });
  // Modifiers are ignored: DeleteKeyPress gets the key code alone, copied into the handler lambda.
  connect(ListSong, &TListBox::KeyDown, this,
          [this](int key, Qt::KeyboardModifiers) { Run([this, key] { DeleteKeyPress(key); }); });

  onMenu(MenuFileNewSongList, &TFormMain::MenuFileNewSongListClick);
  onMenu(MenuFileOpenSongList, &TFormMain::MenuFileOpenSongListClick);
  onMenu(MenuFileSaveSongList, &TFormMain::MenuFileSaveSongListClick);
  onMenu(MenuFileExportSongList, &TFormMain::MenuFileExportSongListClick);
  onMenu(MenuFileVersion, &TFormMain::MenuFileVersionClick);
  onMenu(MenuFileExit, &TFormMain::MenuFileExitClick);

  // A failure in DriveListChange, rethrown there after DriveList is set back to the current
  // folder's volume, ends here as an error report.
  connect(DriveList, &TDriveComboBox::DriveChosen, this,
          [this](const QString& root) { Run([this, root] { DriveListChange(root); }); });
  connect(DirectoryList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    // The activated item is turned into its folder path before Run, so the handler gets a path;
    // DirectoryListOpen ignores an empty one.
    const QString folder = DirectoryList->FolderOf(item);
    Run([this, folder] { DirectoryListOpen(folder); });
  });
  // Connected directly, not through Run: a folder change moves DriveList to the folder's volume
  // and FileList to its files, and emits no EventHandled of its own.
  connect(DirectoryList, &TDirectoryListBox::DirectoryChanged, this, [this](const QString& folder) {
    DriveList->ShowDriveOf(folder);
    FileList->SetDirectory(folder);
  });
}
