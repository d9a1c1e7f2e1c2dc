#pragma once
// TFormMain: the program's one window. It owns every control, the timer,
// both media players and the song list's export, holds the window state
// the handlers share, and is where every handler lives. Each subsystem's
// folder defines its own handlers: app/ the window's own, songlist/ the
// list editing and its files, playback/ the player, settings/ the
// settings read at start and written by Exit.
#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/messages.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class TAudioEngine;
class TDirectoryListBox;
class TDriveComboBox;
class TFileListBox;
class TGapClock;
class TListBox;
class TListExport;
class TMediaPlayer;
class TSpinEdit;

class TFormMain : public QMainWindow {
  Q_OBJECT
 public:
  // `built` runs once the controls and their handlers are in place, before
  // the creation handler, which may show a report (the program publishes
  // its desktop player controls there, so that they answer while it does).
  TFormMain(TAudioEngine& engine, TMessages& messages, TGapClock& gapClock,
            const std::function<void(TFormMain&)>& built = {}, QWidget* parent = nullptr);
  ~TFormMain() override;

  // Runs handler through the error dispatch, then says EventHandled.
  void Run(void (TFormMain::*handler)());
  void Run(const std::function<void()>& handler);

  // Window state shared by the handlers.
  QString StartDir;
  int32_t CurrentSong = 0;
  QString SongListFileName;

  // Controls, by their names.
  QLabel* LabelCandidate;
  TDriveComboBox* DriveList;
  TDirectoryListBox* DirectoryList;
  TFileListBox* FileList;
  QComboBox* Filter;
  QPushButton* ButtonTestPlay;
  QPushButton* ButtonAdd;
  QPushButton* AddAll;
  QPushButton* ButtonDelete;
  QPushButton* ButtonUp;
  QPushButton* ButtonDown;
  QLabel* LabelSongList;
  QLabel* LabelSongCount;
  QLabel* LabelSong;
  QLabel* LabelPositionCaption;
  QLabel* LabelPosition;
  TListBox* ListSong;
  TListBox* ListTime;
  QPushButton* ButtonPlay;
  QPushButton* ButtonMinus;
  QPushButton* ButtonPlus;
  QPushButton* ButtonPause;
  QPushButton* ButtonStop;
  QPushButton* ButtonNext;
  QPushButton* ButtonCount;
  QLabel* LabelInterval;
  TSpinEdit* SpinInterval;
  TMediaPlayer* MediaPlayer1;
  TMediaPlayer* MediaPlayer2;
  QTimer* TimerPositionDisplay;
  // Writes the song list as one sound file, off the GUI thread; and its
  // progress window while it runs.
  TListExport* ListExport;
  std::unique_ptr<TProgressView> ProgressExport;

  QMenu* MenuFile;
  QAction* MenuFileNewSongList;
  QAction* MenuFileOpenSongList;
  QAction* MenuFileSaveSongList;
  QAction* MenuFileExportSongList;
  QAction* MenuFileVersion;
  QAction* MenuFileExit;

  TMessages& Messages;
  TGapClock& GapClock;

  // app/
  void MenuFileVersionClick();
  // the candidate browser
  void DriveListChange(const QString& root);
  void DirectoryListOpen(const QString& folder);
  // songlist/editing.cpp
  void ButtonAddClick();
  void AddAllClick();
  void ButtonDeleteClick();
  void DeleteKeyPress(int key);
  void ButtonUpClick();
  void ButtonDownClick();
  void MenuFileNewSongListClick();
  void ListSongClick();
  void ListTimeClick();
  // songlist/file_menu.cpp
  void MenuFileOpenSongListClick();
  void MenuFileSaveSongListClick();
  // songlist/export_menu.cpp
  void MenuFileExportSongListClick();
  void ListExportProgress();
  void ListExportNotify();
  void ProgressExportCancel();
  // playback/playlist.cpp
  void ButtonPlayClick();
  void MediaPlayer2Notify();
  void ButtonNextClick();
  void ButtonStopClick();
  void ButtonPauseClick();
  void ButtonMinusClick();
  void ButtonPlusClick();
  void TimerPositionDisplayTimer();
  // playback/preview.cpp
  void ButtonTestPlayClick();
  void MediaPlayer1Notify();
  // playback/count.cpp
  void ButtonCountClick();
  // settings/
  void FormCreate();
  void MenuFileExitClick();

 signals:
  // An event's handler has run to its end or to its failure: the window
  // state is settled until the next event.
  void EventHandled();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateControls();
  void CreateMenu();
  void SetTabOrder();
  void ConnectHandlers();

  bool fOuterSizeApplied = false;
};

// Removes the selected song; shared by the Delete button and the Del key.
void DeleteSong(TFormMain& form);
