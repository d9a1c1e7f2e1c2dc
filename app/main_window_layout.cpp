// The controls of the main window, at the places and sizes of its layout
// (client coordinates, pixels), in their initial states.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "app/main_window.h"
#include "app/window_texts.h"
#include "media/list_export.h"
#include "widgets/caption.h"
#include "widgets/directory_list_box.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {

// Row height shared by the file list and both song-list boxes; ListSong and ListTime also share
// their top and height, so each song's row meets its time row.
constexpr int kListItemHeight = 18;
// A pixel size, unlike a point size, does not scale with the screen's DPI, in keeping with the
// fixed pixel geometry below.
constexpr int kFontPixels = 13;

// Names a control and puts it at the given client coordinates; it returns the control with its own
// type, so the caller can go on setting it up.
template <typename Control>
Control* Place(Control* control, const char* name, int left, int top, int width, int height) {
  control->setObjectName(QString::fromLatin1(name));
  control->setGeometry(left, top, width, height);
  return control;
}

// Buttons start enabled unless told otherwise; the player buttons pass false and start disabled.
QPushButton* MakeButton(QWidget* client, const char* name, const QString& caption, int left, int top, int width,
                        int height, bool enabled = true) {
  auto* button = Place(new QPushButton(client), name, left, top, width, height);
  SetCaption(button, caption);
  button->setEnabled(enabled);
  return button;
}

QLabel* MakeLabel(QWidget* client, const char* name, const QString& caption, int left, int top, int width,
                  int height) {
  auto* label = Place(new QLabel(client), name, left, top, width, height);
  SetCaption(label, caption);
  return label;
}

}  // namespace

// Sets the window's caption, font, place and size, then creates every control on one central
// client widget, which all the coordinates below are relative to.
void TFormMain::CreateControls() {
  setWindowTitle(QString());
  SetCaption(this, kStartCaption);
  QFont font = this->font();
  font.setFamily(QStringLiteral("System"));
  font.setPixelSize(kFontPixels);
  setFont(font);
  move(301, 213);
  // 716×482 is meant as the outer size; showEvent later takes the frame off, so that the framed
  // window measures this.
  resize(716, 482);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  setCentralWidget(client);

  LabelCandidate = MakeLabel(client, "LabelCandidate", QStringLiteral("Candidates"), 8, 8, 75, 20);
  DriveList = Place(new TDriveComboBox(client), "DriveList", 8, 32, 169, 24);
  DirectoryList = Place(new TDirectoryListBox(client), "DirectoryList", 8, 64, 169, 113);
  FileList = Place(new TFileListBox(client), "FileList", 8, 184, 169, 233);
  FileList->SetItemHeight(kListItemHeight);

  // Hidden and kept out of the focus chain; its items carry the name patterns as item data, *.wav
  // first. Its top of 512 lies below the window's 482-pixel height anyway.
  Filter = Place(new QComboBox(client), "Filter", 272, 512, 185, 26);
  Filter->addItem(QStringLiteral("Wave files (*.wav)"), QStringLiteral("*.wav"));
  Filter->addItem(QStringLiteral("All files (*.*)"), QStringLiteral("*.*"));
  Filter->setFocusPolicy(Qt::NoFocus);
  Filter->setVisible(false);

  // The candidate buttons stand in one column, 40 pixels apart and 33 high, between the browser
  // lists and the song list.
  ButtonTestPlay = MakeButton(client, "ButtonTestPlay", kPreviewIdleCaption, 184, 40, 65, 33);
  ButtonAdd = MakeButton(client, "ButtonAdd", QStringLiteral("Add"), 184, 80, 65, 33);
  AddAll = MakeButton(client, "AddAll", QStringLiteral("AddAll"), 184, 120, 65, 33);
  ButtonDelete = MakeButton(client, "ButtonDelete", QStringLiteral("Delete"), 184, 160, 65, 33);
  ButtonUp = MakeButton(client, "ButtonUp", QStringLiteral("Up"), 184, 200, 65, 33);
  ButtonDown = MakeButton(client, "ButtonDown", QStringLiteral("Down"), 184, 240, 65, 33);

  LabelSongList = MakeLabel(client, "LabelSongList", QStringLiteral("SongList includes "), 256, 8, 122, 20);
  // Right-aligned, so the count ends next to the "song(s)." label whatever its number of digits.
  LabelSongCount = MakeLabel(client, "LabelSongCount", QStringLiteral("0"), 368, 8, 25, 20);
  LabelSongCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LabelSong = MakeLabel(client, "LabelSong", QStringLiteral("song(s)."), 400, 8, 56, 20);
  LabelPositionCaption =
      MakeLabel(client, "LabelPositionCaption", QStringLiteral("Current Position="), 472, 8, 120, 20);
  LabelPosition = MakeLabel(client, "LabelPosition", kNoPositionCaption, 592, 8, 22, 20);

  ListSong = Place(new TListBox(client), "ListSong", 256, 32, 289, 385);
  ListSong->SetItemHeight(kListItemHeight);
  ListTime = Place(new TListBox(client), "ListTime", 544, 32, 73, 385);
  ListTime->SetItemHeight(kListItemHeight);

  // Play, the -3 and +3 buttons, Pause, Stop and Next start disabled; Count is the only button of
  // this column enabled at start.
  ButtonPlay = MakeButton(client, "ButtonPlay", QStringLiteral("Play"), 624, 40, 65, 33, false);
  ButtonMinus = MakeButton(client, "ButtonMinus", QStringLiteral("-3"), 624, 80, 33, 25, false);
  ButtonPlus = MakeButton(client, "ButtonPlus", QStringLiteral("+3"), 656, 80, 33, 25, false);
  // The desktop controls read this button: disabled means stopped, and the caption kResumeCaption
  // means paused.
  ButtonPause = MakeButton(client, "ButtonPause", kPauseCaption, 624, 112, 65, 33, false);
  ButtonStop = MakeButton(client, "ButtonStop", QStringLiteral("Stop"), 624, 152, 65, 33, false);
  ButtonNext = MakeButton(client, "ButtonNext", QStringLiteral("Next"), 624, 192, 65, 33, false);
  ButtonCount = MakeButton(client, "ButtonCount", kCountCaption, 624, 232, 65, 33);

  // Word wrap and top alignment break the caption over the 49-pixel-high label, above
  // SpinInterval.
  LabelInterval = MakeLabel(client, "LabelInterval", QStringLiteral("Interval  (msec)"), 632, 272, 65, 49);
  LabelInterval->setWordWrap(true);
  LabelInterval->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SpinInterval = Place(new TSpinEdit(client), "SpinInterval", 624, 312, 65, 33);
  // Up to ten seconds in half-second steps, starting at two seconds.
  SpinInterval->setRange(0, 10000);
  SpinInterval->setSingleStep(500);
  SpinInterval->setValue(2000);

  // Owned by the window; its signals are connected in ConnectHandlers.
  ListExport = new TListExport(this);
  ListExport->setObjectName(QStringLiteral("ListExport"));
}

// Creates the File menu's actions in menu order; their handlers are connected in ConnectHandlers.
void TFormMain::CreateMenu() {
  menuBar()->setObjectName(QStringLiteral("MainMenu1"));
  MenuFile = menuBar()->addMenu(QStringLiteral("File(&F)"));
  MenuFile->setObjectName(QStringLiteral("MenuFile"));
  // Adds an action to MenuFile and gives it the object name passed in.
  auto item = [this](const char* name, const QString& caption) {
    QAction* action = MenuFile->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  MenuFileNewSongList = item("MenuFileNewSongList", QStringLiteral("New SongList(&N)"));
  MenuFileOpenSongList = item("MenuFileOpenSongList", QStringLiteral("Open SongList(&O)"));
  MenuFileSaveSongList = item("MenuFileSaveSongList", QStringLiteral("Save SongList(&S)"));
  MenuFileExportSongList = item("MenuFileExportSongList", QStringLiteral("Export SongList(&E)"));
  // The separators are named too, so every child of the menu carries an object name.
  MenuFile->addSeparator()->setObjectName(QStringLiteral("MenuFileSep1"));
  MenuFileVersion = item("MenuFileVersion", QStringLiteral("Version(&V)"));
  MenuFile->addSeparator()->setObjectName(QStringLiteral("MenuFileSep2"));
  MenuFileExit = item("MenuFileExit", QStringLiteral("Exit(&X)"));
}

// Tab moves from each listed control to the next; ButtonNext, ButtonMinus and ButtonPlus come
// after SpinInterval, not in their screen order. The labels and the hidden Filter are not in the
// chain.
void TFormMain::SetTabOrder() {
  const QList<QWidget*> order = {DriveList,  DirectoryList, FileList,     ButtonTestPlay, ButtonAdd,
                                 AddAll,     ButtonDelete,  ButtonUp,     ButtonDown,     ListSong,
                                 ListTime,   ButtonPlay,    ButtonPause,  ButtonStop,     ButtonCount,
                                 SpinInterval, ButtonNext,  ButtonMinus,  ButtonPlus};
  // Each call links order[i-1] to order[i]; starting at 1 gives 18 links for the 19 controls.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
}
