// The window as it starts, its menu, the Version message and the error
// dispatch.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

#include "app/error_dispatch.h"
#include "media/media_player.h"
#include "support/form_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"
#include "widgets/drive_combo_box.h"

// Every slot builds its own TFormFixture, so each test starts from a new window;
// fixture.Messages.Shown lists what the window reported, and tests that expect no report check
// that it is empty.
class TestMainWindow : public QObject {
  Q_OBJECT
 private slots:
  void controlsStartAtTheirPlacesAndStates_data();
  void controlsStartAtTheirPlacesAndStates();
  void startState();
  void focusOrder();
  void menuCaptions();
  void versionShowsTwoLinesAndChangesNothing();
  void aFailingHandlerIsReportedOnceAndTheWindowGoesOn();
};

// One row per control, tagged with the control's objectName so the test can find the control from
// the data tag alone; geometry is relative to the control's parent widget.
void TestMainWindow::controlsStartAtTheirPlacesAndStates_data() {
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<bool>("enabled");
  struct Row {
    const char* name;  // the control's name, and the row's tag
    QRect geometry;
    const char* caption;  // nullptr: a control without a caption
    bool enabled;
  };
  // Only ButtonPlay, ButtonMinus, ButtonPlus, ButtonPause, ButtonStop and ButtonNext start
  // disabled; LabelSongCount's "0" and LabelPosition's "0:0" match the empty song list that
  // startState checks.
  const Row rows[] = {
      {.name = "LabelCandidate", .geometry = {8, 8, 75, 20}, .caption = "Candidates", .enabled = true},
      {.name = "DriveList", .geometry = {8, 32, 169, 24}, .caption = nullptr, .enabled = true},
      {.name = "DirectoryList", .geometry = {8, 64, 169, 113}, .caption = nullptr, .enabled = true},
      {.name = "FileList", .geometry = {8, 184, 169, 233}, .caption = nullptr, .enabled = true},
      {.name = "ButtonTestPlay", .geometry = {184, 40, 65, 33}, .caption = "Play", .enabled = true},
      {.name = "ButtonAdd", .geometry = {184, 80, 65, 33}, .caption = "Add", .enabled = true},
      {.name = "AddAll", .geometry = {184, 120, 65, 33}, .caption = "AddAll", .enabled = true},
      {.name = "ButtonDelete", .geometry = {184, 160, 65, 33}, .caption = "Delete", .enabled = true},
      {.name = "ButtonUp", .geometry = {184, 200, 65, 33}, .caption = "Up", .enabled = true},
      {.name = "ButtonDown", .geometry = {184, 240, 65, 33}, .caption = "Down", .enabled = true},
      {.name = "LabelSongList", .geometry = {256, 8, 122, 20}, .caption = "SongList includes ", .enabled = true},
      {.name = "LabelSongCount", .geometry = {368, 8, 25, 20}, .caption = "0", .enabled = true},
      {.name = "LabelSong", .geometry = {400, 8, 56, 20}, .caption = "song(s).", .enabled = true},
      {.name = "LabelPositionCaption", .geometry = {472, 8, 120, 20}, .caption = "Current Position=", .enabled = true},
      {.name = "LabelPosition", .geometry = {592, 8, 22, 20}, .caption = "0:0", .enabled = true},
      {.name = "ListSong", .geometry = {256, 32, 289, 385}, .caption = nullptr, .enabled = true},
      {.name = "ListTime", .geometry = {544, 32, 73, 385}, .caption = nullptr, .enabled = true},
      {.name = "ButtonPlay", .geometry = {624, 40, 65, 33}, .caption = "Play", .enabled = false},
      {.name = "ButtonMinus", .geometry = {624, 80, 33, 25}, .caption = "-3", .enabled = false},
      {.name = "ButtonPlus", .geometry = {656, 80, 33, 25}, .caption = "+3", .enabled = false},
      {.name = "ButtonPause", .geometry = {624, 112, 65, 33}, .caption = "Pause", .enabled = false},
      {.name = "ButtonStop", .geometry = {624, 152, 65, 33}, .caption = "Stop", .enabled = false},
      {.name = "ButtonNext", .geometry = {624, 192, 65, 33}, .caption = "Next", .enabled = false},
      {.name = "ButtonCount", .geometry = {624, 232, 65, 33}, .caption = "Count", .enabled = true},
      {.name = "LabelInterval", .geometry = {632, 272, 65, 49}, .caption = "Interval  (msec)", .enabled = true},
      {.name = "SpinInterval", .geometry = {624, 312, 65, 33}, .caption = nullptr, .enabled = true},
  };
  // A null caption marks a control without one, and the test then skips every caption check for
  // that row.
  for (const Row& row : rows)
    QTest::newRow(row.name) << row.geometry << (row.caption ? QString::fromUtf8(row.caption) : QString())
                            << row.enabled;
}

void TestMainWindow::controlsStartAtTheirPlacesAndStates() {
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(bool, enabled);
  TFormFixture fixture;
  // The data tag is the row's name field, which is the control's objectName.
  auto* control = fixture.Form().findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control);
  QCOMPARE(control->geometry(), geometry);
  QCOMPARE(control->isEnabled(), enabled);
  // isVisible is true only when the form is shown too, so this also checks that the fixture shows
  // the window.
  QVERIFY(control->isVisible());
  // A captioned control is checked through Caption, and buttons and labels also through text(), so
  // both ways of reading the caption must agree.
  if (!caption.isNull()) {
    QCOMPARE(Caption(control), caption);
    if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
  }
}

void TestMainWindow::startState() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  // Only the start of the title is fixed; the title bar must then show the same text as Caption.
  QVERIFY(Caption(&form).startsWith("Belvorin"));
  QCOMPARE(form.windowTitle(), Caption(&form));
  QCOMPARE(form.pos(), QPoint(301, 213));
  QCOMPARE(form.ListSong->Count(), 0);
  QCOMPARE(form.ListTime->Count(), 0);
  QCOMPARE(form.CurrentSong, 0);
  QVERIFY(form.SongListFileName.isEmpty());
  QCOMPARE(form.StartDir, fixture.Folder());

  QVERIFY(!form.Filter->isVisible());
  QCOMPARE(form.Filter->focusPolicy(), Qt::NoFocus);
  QCOMPARE(form.Filter->itemText(0), QString("Wave files (*.wav)"));
  // SpinInterval starts at 2000 ms in a range of 0 to 10000 with steps of 500, so four Up steps
  // from the start reach 4000.
  QCOMPARE(form.SpinInterval->value(), 2000);
  QCOMPARE(form.SpinInterval->minimum(), 0);
  QCOMPARE(form.SpinInterval->maximum(), 10000);
  QCOMPARE(form.SpinInterval->singleStep(), 500);
  // Only the horizontal bits of the alignment are compared, so whatever vertical alignment the
  // label has passes.
  QCOMPARE(form.LabelSongCount->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  QVERIFY(form.LabelInterval->wordWrap());
  // The position display timer is set to 500 ms but is not running while nothing plays.
  QCOMPARE(form.TimerPositionDisplay->interval(), 500);
  QVERIFY(!form.TimerPositionDisplay->isActive());
  QCOMPARE(form.MediaPlayer1->DeviceType, dtWaveAudio);
  QCOMPARE(form.MediaPlayer2->DeviceType, dtAutoSelect);
  QCOMPARE(form.MediaPlayer1->objectName(), QString("MediaPlayer1"));
  QCOMPARE(form.MediaPlayer2->objectName(), QString("MediaPlayer2"));
  QCOMPARE(form.ListSong->selectionMode(), QAbstractItemView::SingleSelection);
  // The result is -1 because the list has no row 0; ListTime is measured only after SetTimes gives
  // it a row, whose height is 18.
  QCOMPARE(form.ListSong->sizeHintForRow(0), -1);  // empty list
  fixture.SetTimes({"1:0"});
  QCOMPARE(form.ListTime->sizeHintForRow(0), 18);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestMainWindow::focusOrder() {
  TFormFixture fixture;
  // The expected order is not the layout's: ButtonCount and SpinInterval come before ButtonNext,
  // ButtonMinus and ButtonPlus, and no label appears.
  const QStringList expected = {"DriveList",   "DirectoryList", "FileList",    "ButtonTestPlay", "ButtonAdd",
                                "AddAll",      "ButtonDelete",  "ButtonUp",    "ButtonDown",     "ListSong",
                                "ListTime",    "ButtonPlay",    "ButtonPause", "ButtonStop",     "ButtonCount",
                                "SpinInterval", "ButtonNext",   "ButtonMinus", "ButtonPlus"};
  // Walk the whole focus chain once; inner parts of a control (viewports,
  // line edits) carry no control name.
  QStringList order;
  // The walk starts at DriveList and stops when the chain comes back to it, so every widget in the
  // chain is visited once.
  QWidget* widget = fixture.Form().DriveList;
  do {
    // Names outside the list are skipped and a repeated name keeps its first place, so only the
    // order of the listed controls is compared.
    if (expected.contains(widget->objectName()) && !order.contains(widget->objectName()))
      order << widget->objectName();
    widget = widget->nextInFocusChain();
  } while (widget != fixture.Form().DriveList);
  QCOMPARE(order, expected);
}

void TestMainWindow::menuCaptions() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  QCOMPARE(form.menuBar()->objectName(), QString("MainMenu1"));
  QCOMPARE(form.MenuFile->title(), QString("File(&F)"));
  QStringList items;
  // Each item reads text=objectName, with a separator written as "-", so separators are checked by
  // their names too.
  for (QAction* action : form.MenuFile->actions())
    items << (action->isSeparator() ? "-" : action->text()) + "=" + action->objectName();
  QCOMPARE(items, QStringList({"New SongList(&N)=MenuFileNewSongList", "Open SongList(&O)=MenuFileOpenSongList",
                               "Save SongList(&S)=MenuFileSaveSongList",
                               "Export SongList(&E)=MenuFileExportSongList", "-=MenuFileSep1",
                               "Version(&V)=MenuFileVersion", "-=MenuFileSep2", "Exit(&X)=MenuFileExit"}));
  // Every File item is enabled and has no shortcut; the &-marks in the captions give mnemonics
  // only.
  for (QAction* action : form.MenuFile->actions()) {
    QVERIFY(action->isEnabled());
    QVERIFY(action->shortcut().isEmpty());
  }
}

void TestMainWindow::versionShowsTwoLinesAndChangesNothing() {
  TFormFixture fixture;
  // One song is added first, so that afterwards the test can show that Version left the list and
  // the Play button as they were.
  fixture.MakeCandidates({"a.wav"});
  fixture.SelectCandidate("a.wav");
  QTest::mouseClick(fixture.Form().ButtonAdd, Qt::LeftButton);
  fixture.Form().MenuFileVersion->trigger();
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, TShownMessage::Information);
  // The message's lines are split on CR LF: there must be exactly two, the first fixed and the
  // second only required to be non-empty.
  const QStringList lines = fixture.Messages.Shown[0].text.split("\r\n");
  QCOMPARE(lines.size(), 2);
  QCOMPARE(lines[0], QString("Belvorin 32bit Version 0.04 (1997/01/25)"));
  QVERIFY(!lines[1].isEmpty());
  QCOMPARE(fixture.Songs().size(), 1);
  QVERIFY(fixture.Form().ButtonPlay->isEnabled());
}

void TestMainWindow::aFailingHandlerIsReportedOnceAndTheWindowGoesOn() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  // AddAll puts a.wav and b.wav in the song list, in that order, so row 1 is b.wav.
  fixture.MakeCandidates({"a.wav", "b.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:1"});  // shorter than the song list
  form.ListSong->SetItemIndex(1);
  QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
  // The swap of the song list happened; the time list had no entry 1.
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = TShownMessage::ErrorReport, .text = "List index out of bounds (1)."}}));
  // The failure does not undo the swap: b.wav is now first and the selection followed it to row 0.
  QCOMPARE(fixture.Songs()[0], fixture.Folder() + "/b.wav");
  QCOMPARE(form.ListSong->ItemIndex(), 0);
  // A failure whose text already ends in a period gets no second one.
  fixture.Messages.Take();
  // Dispatch runs the handler and turns what it throws into one reported message.
  Dispatch(fixture.Messages, [] { throw std::runtime_error("Device not open."); });
  QCOMPARE(fixture.Messages.Take(), QStringList({"Device not open."}));
  // The window goes on.
  fixture.SetTimes({});
  QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
