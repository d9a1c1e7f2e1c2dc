// Building and editing the song list: Add, AddAll, Delete, Up, Down, New and
// the two lists kept in step.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "support/form_fixture.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

namespace {
using Kind = TShownMessage::TKind;

// How the user moves the selection in a list.
enum class TMove { kDrag, kPressOnly, kPageDown, kHome, kUp };
}  // namespace
// Registering TMove lets it be a QTest data column; the macro must stand at global scope, which is
// why the anonymous namespace is closed around it.
Q_DECLARE_METATYPE(TMove)

namespace {
// A list longer than the list boxes show: 60 songs "s00.wav" to "s59.wav",
// with times "0:0" to "0:59", which it returns.
QStringList MakeLongList(TFormFixture& fixture) {
  // The names are zero-padded by arg(i, 2, 10, '0'), giving "s00.wav" to "s59.wav", so sorting by
  // name keeps them in index order; the times are not padded, "0:0" to "0:59".
  QStringList names, times;
  for (int i = 0; i < 60; ++i) {
    names << QString("s%1.wav").arg(i, 2, 10, QChar('0'));
    times << QString("0:%1").arg(i);
  }
  fixture.MakeCandidates(names);
  // AddAll puts all 60 names in the list, and the times are set afterwards to match them one to
  // one.
  QTest::mouseClick(fixture.Form().AddAll, Qt::LeftButton);
  fixture.SetTimes(times);
  // The times are returned so that a test can later set a shortened copy.
  return times;
}

// Moves the selection of `list`, which stands at row 20, as the user would.
void MoveSelection(TListBox* list, TMove move) {
  // Gives the centre of a row in viewport coordinates, where the mouse events below are aimed.
  auto centre = [list](int row) { return list->visualRect(list->Model().index(row)).center(); };
  // Focus is needed for the key clicks to reach the list.
  list->setFocus();
  switch (move) {
    case TMove::kDrag: {
      // Pressed on row 20, moved with the left button held to row 24, and released there.
      QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre(20));
      // The move event is built by hand so that it carries the held left button.
      QMouseEvent drag(QEvent::MouseMove, centre(24), list->viewport()->mapToGlobal(centre(24)), Qt::NoButton,
                       Qt::LeftButton, {});
      QApplication::sendEvent(list->viewport(), &drag);
      QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, centre(24));
      break;
    }
    // A press on row 22 with no release, to show that the press alone moves the other list.
    case TMove::kPressOnly: QTest::mousePress(list->viewport(), Qt::LeftButton, {}, centre(22)); break;
    case TMove::kPageDown: QTest::keyClick(list, Qt::Key_PageDown); break;
    case TMove::kHome: QTest::keyClick(list, Qt::Key_Home); break;
    case TMove::kUp: QTest::keyClick(list, Qt::Key_Up); break;
  }
}
}  // namespace

// Registers TCautionAnswer so the duplicate test can take it as a data column.
Q_DECLARE_METATYPE(TCautionAnswer)

class TestSongListEditing : public QObject {
  Q_OBJECT
 private slots:
  void addWithoutSelectionSaysSo();
  void addKeepsThePathAndCountsIt();
  void addOfADuplicateAsks_data();
  void addOfADuplicateAsks();
  void addDuringPreviewLeavesPlayAlone();
  void addAllOverAFolderPartlyInTheList();
  void addAllOverAnEmptyFolder();
  void namesDifferingOnlyInLetterCaseAreNoRepetition();
  void deleteSelectsTheSuccessor_data();
  void deleteSelectsTheSuccessor();
  void deleteWithoutSelectionSaysSo();
  void deletingTheLastSongClosesThePlayerAndDisablesPlay();
  void upAndDownSwapSongsAndTimes_data();
  void upAndDownSwapSongsAndTimes();
  void upAndDownAtTheEndsDoNothing();
  void moveWithAShortTimeListSwapsSongsThenFails();
  void newEmptiesBothLists();
  void clickingOneListSelectsTheSameIndexInTheOther();
  void movingTheSelectionAnyWayMovesTheOtherList_data();
  void movingTheSelectionAnyWayMovesTheOtherList();
  void aClickOnARowShownInPartKeepsTheTopRowsTogether();
};

// With candidates shown but none selected, Add shows one message, adds nothing and leaves Play
// disabled.
void TestSongListEditing::addWithoutSelectionSaysSo() {
  TFormFixture fixture;
  fixture.MakeCandidates({"a.wav"});
  QTest::mouseClick(fixture.Form().ButtonAdd, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "No file selected."}}));
  QVERIFY(fixture.Songs().isEmpty());
  QVERIFY(!fixture.Form().ButtonPlay->isEnabled());
}

void TestSongListEditing::addKeepsThePathAndCountsIt() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"Track One.WAV", "b.wav"}, "Mixed Case");
  // A total is set first so the test can see Add reset it to "Count".
  SetCaption(form.ButtonCount, "4:5");
  fixture.SelectCandidate("Track One.WAV");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  fixture.SelectCandidate("b.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  // The letter case stays: on this file system it is part of the name.
  QCOMPARE(fixture.Songs(),
           QStringList({fixture.Folder() + "/Mixed Case/Track One.WAV", fixture.Folder() + "/Mixed Case/b.wav"}));
  QCOMPARE(Caption(form.LabelSongCount), QString("2"));
  // Both the Caption helper and the label's own text must read "2".
  QCOMPARE(form.LabelSongCount->text(), QString("2"));
  QCOMPARE(Caption(form.ButtonCount), QString("Count"));
  QVERIFY(form.ButtonPlay->isEnabled());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::addOfADuplicateAsks_data() {
  QTest::addColumn<TCautionAnswer>("answer");
  QTest::addColumn<int>("songs");
  // OK adds the same path a second time; Cancel leaves the single entry.
  QTest::newRow("OK adds a second equal entry") << TCautionAnswer::Ok << 2;
  QTest::newRow("Cancel adds nothing") << TCautionAnswer::Cancel << 1;
}

void TestSongListEditing::addOfADuplicateAsks() {
  QFETCH(TCautionAnswer, answer);
  QFETCH(int, songs);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav"});
  fixture.SelectCandidate("a.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  // The preset total shows the difference between the rows: only OK resets it, and Cancel keeps
  // "0:1".
  SetCaption(form.ButtonCount, "0:1");
  // The scripted answer to the caution that the second Add raises.
  fixture.Messages.Answers = {answer};
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::Caution, .text = "The file already exists. Add?"}}));
  // The caution offers OK and Cancel.
  QCOMPARE(fixture.Messages.CautionButtons, QList<TCautionButtons>({TCautionButtons::OkCancel}));
  // QStringList(n, value) repeats the same path n times, 2 for OK and 1 for Cancel.
  QCOMPARE(fixture.Songs(), QStringList(songs, fixture.Folder() + "/a.wav"));
  QCOMPARE(Caption(form.LabelSongCount), QString::number(songs));
  QCOMPARE(Caption(form.ButtonCount), QString(answer == TCautionAnswer::Ok ? "Count" : "0:1"));
}

void TestSongListEditing::addDuringPreviewLeavesPlayAlone() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav"});
  // The TestPlay caption "Stop" is what stands here for a preview in progress.
  SetCaption(form.ButtonTestPlay, "Stop");
  fixture.SelectCandidate("a.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  // Add and then AddAll both add a.wav, and the second one raises the repetition caution; Play
  // stays disabled throughout.
  QCOMPARE(fixture.Songs().size(), 2);
  QVERIFY(!form.ButtonPlay->isEnabled());
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::Caution, .text = "The list now has repetition."}}));
}

void TestSongListEditing::addAllOverAFolderPartlyInTheList() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  // Only names ending in ".wav" in any letter case are candidates for AddAll; "notes.txt" and
  // "d.wav.bak" are not.
  fixture.MakeCandidates({"c.wav", "A.WAV", "b.Wav", "notes.txt", "d.wav.bak"});
  fixture.SelectCandidate("b.Wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  const QString f = fixture.Folder() + "/";
  // Every "*.wav" file in any letter case, sorted by name, all added again.
  QCOMPARE(fixture.Songs(), QStringList({f + "b.Wav", f + "A.WAV", f + "b.Wav", f + "c.wav"}));
  QCOMPARE(Caption(form.LabelSongCount), QString("4"));
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::Caution, .text = "The list now has repetition."}}));
  // AddAll only tells of the repetition with a single OK button, unlike Add, which asks OK or
  // Cancel.
  QCOMPARE(fixture.Messages.CautionButtons, QList<TCautionButtons>({TCautionButtons::Ok}));
  // Over a folder of new files nothing is said.
  fixture.Messages.Take();
  fixture.MakeCandidates({"x.wav", "y.wav"}, "more");
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  // The 4 songs already in the list plus the 2 new ones from the "more" folder.
  QCOMPARE(fixture.Songs().size(), 6);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::addAllOverAnEmptyFolder() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({}, "empty");
  // The captions are preset to non-zero values so the test can show AddAll still sets them to 0
  // and "Count" when it adds nothing.
  SetCaption(form.ButtonCount, "1:0");
  SetCaption(form.LabelSongCount, "7");
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  QVERIFY(fixture.Songs().isEmpty());
  QCOMPARE(Caption(form.LabelSongCount), QString("0"));
  QCOMPARE(Caption(form.ButtonCount), QString("Count"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::namesDifferingOnlyInLetterCaseAreNoRepetition() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"A.wav", "a.wav"});
  // Fewer than two names in the listing means the file system merged them, and the test cannot run
  // there.
  if (form.FileList->Names().size() != 2) QSKIP("This file system ignores letter case in names");
  const QString f = fixture.Folder() + "/";
  QStringList folder;
  // The folder's own order, which is what AddAll is expected to append.
  for (const QString& name : form.FileList->Names()) folder << f + name;
  fixture.SelectCandidate("A.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  fixture.SelectCandidate("a.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  // Adding both by hand asks nothing, because names that differ only in letter case do not count
  // as equal.
  QCOMPARE(fixture.Songs(), QStringList({f + "A.wav", f + "a.wav"}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
  // Both are in the list already: the folder repeats them.
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  // AddAll appends both again in folder order, after the two already there.
  QCOMPARE(fixture.Songs(), QStringList({f + "A.wav", f + "a.wav"}) + folder);
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::Caution, .text = "The list now has repetition."}}));
  QCOMPARE(fixture.Messages.CautionButtons, QList<TCautionButtons>({TCautionButtons::Ok}));
  // Into a fresh list the same folder brings no repetition.
  fixture.Messages.Take();
  form.MenuFileNewSongList->trigger();
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  // After New, the same folder gives exactly its two names and no message.
  QCOMPARE(fixture.Songs(), folder);
  QCOMPARE(Caption(form.LabelSongCount), QString("2"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::deleteSelectsTheSuccessor_data() {
  QTest::addColumn<bool>("byKey");
  QTest::addColumn<int>("index");
  QTest::addColumn<QStringList>("songsLeft");
  QTest::addColumn<QStringList>("timesLeft");
  QTest::addColumn<int>("selected");
  QTest::addColumn<int>("timeSelected");
  // Three songs, and times for the first two only (songs were added after a count).
  QTest::newRow("button, middle") << false << 1 << QStringList{"a", "c"} << QStringList{"0:1"} << 1 << -1;
  QTest::newRow("key, middle") << true << 1 << QStringList{"a", "c"} << QStringList{"0:1"} << 1 << -1;
  // Deleting the first song removes "0:1", and both lists select index 0.
  QTest::newRow("button, first") << false << 0 << QStringList{"b", "c"} << QStringList{"0:2"} << 0 << 0;
  // The time list has no index 2, so it stays whole. With no song after the last one, neither list
  // keeps a selection.
  QTest::newRow("key, last") << true << 2 << QStringList{"a", "b"} << QStringList{"0:1", "0:2"} << -1 << -1;
}

void TestSongListEditing::deleteSelectsTheSuccessor() {
  QFETCH(bool, byKey);
  QFETCH(int, index);
  QFETCH(QStringList, songsLeft);
  QFETCH(QStringList, timesLeft);
  QFETCH(int, selected);
  QFETCH(int, timeSelected);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav", "b.wav", "c.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:1", "0:2"});
  // A preset total shows that Delete resets it to "Count".
  SetCaption(form.ButtonCount, "0:3");
  form.ListSong->SetItemIndex(index);
  // The same deletion either by the Delete key on the song list or by the button.
  if (byKey)
    fixture.PressKeyOnSongList(Qt::Key_Delete);
  else
    QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  QStringList expected;
  for (const QString& name : songsLeft) expected << fixture.Folder() + "/" + name + ".wav";
  QCOMPARE(fixture.Songs(), expected);
  QCOMPARE(fixture.Times(), timesLeft);
  QCOMPARE(form.ListSong->ItemIndex(), selected);
  QCOMPARE(form.ListTime->ItemIndex(), timeSelected);
  QCOMPARE(Caption(form.LabelSongCount), QString("2"));
  QCOMPARE(Caption(form.ButtonCount), QString("Count"));
  QVERIFY(form.ButtonPlay->isEnabled());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::deleteWithoutSelectionSaysSo() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  fixture.PressKeyOnSongList(Qt::Key_Delete);
  // Only the button and the Delete key report, so exactly two messages are expected and the song
  // stays.
  fixture.PressKeyOnSongList(Qt::Key_Backspace);  // other keys do nothing
  QCOMPARE(fixture.Messages.Take(), QStringList({"No song is selected.", "No song is selected."}));
  QCOMPARE(fixture.Songs().size(), 1);
}

void TestSongListEditing::deletingTheLastSongClosesThePlayerAndDisablesPlay() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  // These buttons are enabled by hand, and Pause captioned "Resume", to see which of them deleting
  // the last song resets.
  for (QPushButton* button : {form.ButtonPause, form.ButtonStop, form.ButtonNext, form.ButtonMinus})
    button->setEnabled(true);
  SetCaption(form.ButtonPause, "Resume");
  form.ListSong->SetItemIndex(0);
  QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  QVERIFY(fixture.Songs().isEmpty());
  QCOMPARE(Caption(form.LabelSongCount), QString("0"));
  QVERIFY(!form.ButtonPlay->isEnabled());
  QVERIFY(!form.ButtonPause->isEnabled());
  QCOMPARE(Caption(form.ButtonPause), QString("Pause"));
  QVERIFY(!form.ButtonStop->isEnabled());
  // Next and -3 are left as they were.
  QVERIFY(form.ButtonNext->isEnabled());
  QVERIFY(form.ButtonMinus->isEnabled());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::upAndDownSwapSongsAndTimes_data() {
  QTest::addColumn<bool>("up");
  QTest::addColumn<int>("index");
  QTest::addColumn<QStringList>("songs");
  QTest::addColumn<QStringList>("times");
  QTest::addColumn<int>("selected");
  // Up on index 2 swaps songs b and c and their times, and the selection follows to index 1 in
  // both lists.
  QTest::newRow("up") << true << 2 << QStringList{"a", "c", "b"} << QStringList{"0:1", "0:3", "0:2"} << 1;
  // Down on index 0 swaps a and b and their times, and the selection follows to index 1.
  QTest::newRow("down") << false << 0 << QStringList{"b", "a", "c"} << QStringList{"0:2", "0:1", "0:3"} << 1;
}

void TestSongListEditing::upAndDownSwapSongsAndTimes() {
  QFETCH(bool, up);
  QFETCH(int, index);
  QFETCH(QStringList, songs);
  QFETCH(QStringList, times);
  QFETCH(int, selected);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav", "b.wav", "c.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:1", "0:2", "0:3"});
  SetCaption(form.ButtonCount, "0:6");
  form.ListSong->SetItemIndex(index);
  QTest::mouseClick(up ? form.ButtonUp : form.ButtonDown, Qt::LeftButton);
  QStringList expected;
  for (const QString& name : songs) expected << fixture.Folder() + "/" + name + ".wav";
  QCOMPARE(fixture.Songs(), expected);
  QCOMPARE(fixture.Times(), times);
  QCOMPARE(form.ListSong->ItemIndex(), selected);
  QCOMPARE(form.ListTime->ItemIndex(), selected);
  QCOMPARE(Caption(form.ButtonCount), QString("0:6"));  // the total still holds
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::upAndDownAtTheEndsDoNothing() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav", "b.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  const QStringList before = fixture.Songs();
  form.ListSong->SetItemIndex(0);
  // Up on the first row and Down on the last change neither the selection nor the list, and show
  // no message.
  QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
  QCOMPARE(form.ListSong->ItemIndex(), 0);
  form.ListSong->SetItemIndex(1);
  QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  QCOMPARE(fixture.Songs(), before);
  QVERIFY(fixture.Messages.Shown.isEmpty());
  // With no selection, each button shows "No song is selected."
  form.ListSong->SetItemIndex(-1);
  QTest::mouseClick(form.ButtonUp, Qt::LeftButton);
  QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList({"No song is selected.", "No song is selected."}));
}

void TestSongListEditing::moveWithAShortTimeListSwapsSongsThenFails() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav", "b.wav", "c.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:1", "0:2"});
  form.ListSong->SetItemIndex(1);
  // Down from index 1 swaps songs 1 and 2 and moves the selection to 2. The time list has no index
  // 2, so the swap there fails with the error report and leaves the times as they were.
  QTest::mouseClick(form.ButtonDown, Qt::LeftButton);
  const QString f = fixture.Folder() + "/";
  QCOMPARE(fixture.Songs(), QStringList({f + "a.wav", f + "c.wav", f + "b.wav"}));
  QCOMPARE(form.ListSong->ItemIndex(), 2);
  QCOMPARE(fixture.Times(), QStringList({"0:1", "0:2"}));
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::ErrorReport, .text = "List index out of bounds (2)."}}));
}

void TestSongListEditing::newEmptiesBothLists() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav", "b.wav"});
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:1", "0:2"});
  // A file name and caption are set by hand to show that New keeps both.
  form.SongListFileName = fixture.Folder() + "/list.slt";
  SetCaption(&form, form.SongListFileName);
  form.ButtonPause->setEnabled(true);
  form.ButtonStop->setEnabled(true);
  SetCaption(form.ButtonCount, "0:3");
  form.MenuFileNewSongList->trigger();
  QVERIFY(fixture.Songs().isEmpty());
  QVERIFY(fixture.Times().isEmpty());
  QCOMPARE(Caption(form.LabelSongCount), QString("0"));
  QCOMPARE(Caption(form.ButtonCount), QString("Count"));
  // New disables Play, Pause and Stop, even though Pause and Stop were enabled above.
  for (QPushButton* button : {form.ButtonPlay, form.ButtonPause, form.ButtonStop}) QVERIFY(!button->isEnabled());
  QCOMPARE(form.SongListFileName, fixture.Folder() + "/list.slt");
  QCOMPARE(form.windowTitle(), form.SongListFileName);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::clickingOneListSelectsTheSameIndexInTheOther() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QStringList times = MakeLongList(fixture);

  // A click far down scrolls the other list to the same top entry.
  form.ListSong->SetTopIndex(30);
  form.ListSong->SetItemIndex(35);
  const QRect row = form.ListSong->visualRect(form.ListSong->Model().index(35));
  // The click itself copies both the selection and the top row to the time list.
  QTest::mouseClick(form.ListSong->viewport(), Qt::LeftButton, {}, row.center());
  QCOMPARE(form.ListTime->ItemIndex(), 35);
  QCOMPARE(form.ListTime->TopIndex(), form.ListSong->TopIndex());

  // A time list with no entry 50 is left with no selection.
  fixture.SetTimes(times.mid(0, 40));
  form.ListSong->SetItemIndex(50);
  const QRect unmatched = form.ListSong->visualRect(form.ListSong->Model().index(50));
  QTest::mouseClick(form.ListSong->viewport(), Qt::LeftButton, {}, unmatched.center());
  QCOMPARE(form.ListTime->ItemIndex(), -1);

  // The other way round, by keyboard.
  form.ListTime->SetItemIndex(10);
  form.ListTime->setFocus();
  // Down moves the time list from 10 to 11, and the song list follows to 11.
  QTest::keyClick(form.ListTime, Qt::Key_Down);
  QCOMPARE(form.ListTime->ItemIndex(), 11);
  QCOMPARE(form.ListSong->ItemIndex(), 11);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListEditing::movingTheSelectionAnyWayMovesTheOtherList_data() {
  QTest::addColumn<bool>("inSongList");
  QTest::addColumn<TMove>("move");
  // Five moves for each of the two lists give ten rows, each named after its list and move.
  for (const bool inSongList : {true, false}) {
    const char* list = inSongList ? "song list" : "time list";
    QTest::addRow("%s: a press dragged to another row", list) << inSongList << TMove::kDrag;
    QTest::addRow("%s: a press not yet released", list) << inSongList << TMove::kPressOnly;
    QTest::addRow("%s: Page Down", list) << inSongList << TMove::kPageDown;
    QTest::addRow("%s: Home", list) << inSongList << TMove::kHome;
    QTest::addRow("%s: Up", list) << inSongList << TMove::kUp;
  }
}

void TestSongListEditing::movingTheSelectionAnyWayMovesTheOtherList() {
  QFETCH(bool, inSongList);
  QFETCH(TMove, move);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeLongList(fixture);
  TListBox* moved = inSongList ? form.ListSong : form.ListTime;
  TListBox* other = inSongList ? form.ListTime : form.ListSong;
  // Both lists start at row 20 with top row 18, the state MoveSelection is written for.
  for (TListBox* list : {moved, other}) {
    list->SetItemIndex(20);
    list->SetTopIndex(18);
  }
  MoveSelection(moved, move);
  // The move must really change the selection, or the equality checks below would pass without
  // anything following.
  QVERIFY(moved->ItemIndex() != 20);
  QCOMPARE(other->ItemIndex(), moved->ItemIndex());
  QCOMPARE(other->TopIndex(), moved->TopIndex());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

// A click on the row that the list shows only in part brings it into view
// at once, and the other list's top row follows; nothing moves later.
void TestSongListEditing::aClickOnARowShownInPartKeepsTheTopRowsTogether() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeLongList(fixture);
  // The row index is worked out from the viewport height; the check below confirms this row runs
  // past the viewport's bottom edge.
  const int shownInPart = form.ListSong->viewport()->height() / 18;
  const QRect row = form.ListSong->visualRect(form.ListSong->Model().index(shownInPart));
  QVERIFY2(row.bottom() > form.ListSong->viewport()->height(), "the row is shown whole");
  // The click lands 2 pixels below the row's top edge, inside the part that is visible.
  QTest::mouseClick(form.ListSong->viewport(), Qt::LeftButton, {}, QPoint(10, row.top() + 2));
  QCOMPARE(form.ListSong->ItemIndex(), shownInPart);
  // The click scrolls the song list, and the time list's top row already matches at once.
  QVERIFY(form.ListSong->TopIndex() > 0);
  QCOMPARE(form.ListTime->TopIndex(), form.ListSong->TopIndex());
  QTest::qWait(QApplication::doubleClickInterval() + 300);  // Qt's own delayed scroll would come by now
  // After the wait, both lists still agree on the selection and the top row.
  QCOMPARE(form.ListTime->ItemIndex(), shownInPart);
  QCOMPARE(form.ListTime->TopIndex(), form.ListSong->TopIndex());
}

// QTEST_MAIN supplies main() for this test class, and the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSongListEditing)
#include "test_songlist_editing.moc"
