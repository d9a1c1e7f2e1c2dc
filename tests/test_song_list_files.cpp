// Song-list files: the format over bytes, and File > Open SongList and
// File > Save SongList through the window with scripted file dialogs.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "media/media_player.h"
#include "songlist/song_list_file.h"
#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

using Kind = TShownMessage::TKind;

// The filter list that both the Open and the Save dialog are expected to request, compared entry
// for entry against what the fixture recorded.
const QStringList kFilters = {"SongList files (*.slt)", "All files (*)"};
// U+FEFF, the byte-order mark, which QString::fromUtf8 would drop.
const QString kMark(QChar(0xFEFF));

// Builds the array from a NUL-terminated literal, so it stops at the first NUL; rows that need a
// NUL inside the bytes use QByteArray(text, length) instead.
QByteArray Utf8(const char* text) { return QByteArray(text); }

// What the user sees of the list and the file it came from.
struct TListShown {
  // The song list's entries as the fixture reads them, in order.
  QStringList songs;
  // The time list, kept apart from the songs; opening a list is expected to leave it empty.
  QStringList times;
  QString songCount;
  // The Count button's caption, which holds either "Count" or a total such as "0:0".
  QString countCaption;
  QString windowCaption;
  QString songListFileName;
  bool play;
  // The defaulted comparison checks every field, so comparing a snapshot taken before an action
  // with one taken after fails on any change at all.
  bool operator==(const TListShown&) const = default;
};

// Takes everything the tests compare at once, so a test can show both what an action changed and
// that nothing else moved.
TListShown ListShown(TFormFixture& fixture) {
  TFormMain& form = fixture.Form();
  return {.songs = fixture.Songs(),
          .times = fixture.Times(),
          .songCount = Caption(form.LabelSongCount),
          .countCaption = Caption(form.ButtonCount),
          .windowCaption = Caption(&form),
          .songListFileName = form.SongListFileName,
          .play = form.ButtonPlay->isEnabled()};
}

// QTest uses this overload to print a TListShown when QCOMPARE fails, and it deletes the returned
// string itself, hence the qstrdup copy. The bool goes through its own arg call because the
// multi-argument overload takes only strings.
char* toString(const TListShown& s) {
  return qstrdup(QString("songs [%1], times [%2], count label %3, Count \"%4\", caption \"%5\", file \"%6\", play %7")
                     .arg(s.songs.join(", "), s.times.join(", "), s.songCount, s.countCaption, s.windowCaption,
                          s.songListFileName)
                     .arg(s.play)
                     .toUtf8()
                     .constData());
}

// A list of two candidates added by AddAll, counted once.
void MakeCountedList(TFormFixture& fixture) {
  // Both candidates are added by AddAll, then each song gets a time and the Count caption is set
  // to "0:0". This lets a test see whether an action resets the total to "Count" or keeps it.
  fixture.MakeCandidates({"a.wav", "b.wav"});
  QTest::mouseClick(fixture.Form().AddAll, Qt::LeftButton);
  fixture.SetTimes({"0:0", "0:0"});
  SetCaption(fixture.Form().ButtonCount, "0:0");
}

void OpenSongList(TFormFixture& fixture, const std::optional<QString>& answer) {
  // Exactly one scripted answer is queued for the next file dialog; std::nullopt stands for the
  // user cancelling it.
  fixture.Messages.FileAnswers = {answer};
  fixture.Form().MenuFileOpenSongList->trigger();
}

void SaveSongList(TFormFixture& fixture, const std::optional<QString>& answer) {
  // As for opening: one queued answer, then the menu action, so the save uses whatever path the
  // dialog "returns".
  fixture.Messages.FileAnswers = {answer};
  fixture.Form().MenuFileSaveSongList->trigger();
}

}  // namespace

// Each private slot is a test function, and a slot ending in _data supplies the rows for the test
// of the same name.
class TestSongListFiles : public QObject {
  Q_OBJECT
 private slots:
  void readsEveryLineAsAnEntry_data();
  void readsEveryLineAsAnEntry();
  void writesEveryEntryFollowedByCrLf();
  void openReplacesTheListAndShowsTheFile();
  void openOfAFileWithoutLinesStillEnablesPlay();
  void openCancelledChangesNothing();
  void openThatCannotReadChangesNothing_data();
  void openThatCannotReadChangesNothing();
  void saveWritesTheListAndTheDialogsFollowTheFile();
  void saveOfAnEmptyListSaysSo();
  void saveThatCannotWriteKeepsTheOldFileAndCaption();
  void saveOfAListTheFileCannotHoldKeepsTheOldFile();
  void saveOntoAFullDiskKeepsTheOldFile();
  void namesInAnyScriptRoundTripAsTheirBytes();
  void aNameThatIsNotUtf8IsRefusedNotGuessed();
};

// CR LF, a lone LF and a lone CR each end one line. Each line end closes an entry, even an empty
// one, and nothing after the last line end adds an entry unless text is there.
void TestSongListFiles::readsEveryLineAsAnEntry_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("CR LF") << Utf8("/a.wav\r\n/b.wav\r\n") << QStringList{"/a.wav", "/b.wav"};
  QTest::newRow("lone LF") << Utf8("/a.wav\n/b.wav\n") << QStringList{"/a.wav", "/b.wav"};
  QTest::newRow("lone CR") << Utf8("/a.wav\r/b.wav\r") << QStringList{"/a.wav", "/b.wav"};
  QTest::newRow("every kind in one file") << Utf8("a\r\nb\nc\rd") << QStringList{"a", "b", "c", "d"};
  QTest::newRow("no final line end") << Utf8("/a.wav\r\n/b.wav") << QStringList{"/a.wav", "/b.wav"};
  // LF then CR is not treated as one pair: "a\n\rb" gives "a", an empty entry, then "b".
  QTest::newRow("LF CR is two line ends") << Utf8("a\n\rb") << QStringList{"a", "", "b"};
  // Only CR directly followed by LF counts as one end, so the first CR here ends "a" and the CR LF
  // ends an empty entry.
  QTest::newRow("CR CR LF is two line ends") << Utf8("a\r\r\nb") << QStringList{"a", "", "b"};
  // Four line ends give four entries, the last being the empty line before the final CR LF. No
  // empty entry follows it.
  QTest::newRow("empty lines are empty entries") << Utf8("\r\n\r\na\r\n\r\n") << QStringList{"", "", "a", ""};
  // The length 12 is passed because the literal holds a NUL. Everything from the NUL on is
  // ignored, so "c" and "d" never appear and "b" is the last entry.
  QTest::newRow("a NUL ends the text") << QByteArray("a\r\nb\0c\r\nd\r\n", 12) << QStringList{"a", "b"};
  // A NUL as the very first byte leaves no text at all, the same result as an empty file.
  QTest::newRow("a NUL first") << QByteArray("\0a\r\n", 4) << QStringList{};
  QTest::newRow("empty file") << QByteArray() << QStringList{};
  QTest::newRow("blanks are kept") << Utf8("  a b  \r\n\t\r\n") << QStringList{"  a b  ", "\t"};
  // Case variants, an exact repeat and a line that is no path all come through as they are, in
  // file order.
  QTest::newRow("nothing checked or de-duplicated")
      << Utf8("/x/A.wav\r\n/x/a.wav\r\n/x/A.wav\r\nnot a path\r\n")
      << QStringList{"/x/A.wav", "/x/a.wav", "/x/A.wav", "not a path"};
  // The mark is kept at the start of every line that has one, not only the first.
  QTest::newRow("a byte-order mark is part of the first name")
      << Utf8("\xef\xbb\xbf/a.wav\r\n\xef\xbb\xbf/b.wav") << QStringList{kMark + "/a.wav", kMark + "/b.wav"};
  QTest::newRow("UTF-8 names") << Utf8("/m\xc3\xbasica/\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e.wav\r\n")
                               << QStringList{QString::fromUtf8("/música/日本 語.wav")};
}

// Each row's bytes go straight through ReadSongList, with no file or window involved.
void TestSongListFiles::readsEveryLineAsAnEntry() {
  QFETCH(QByteArray, bytes);
  QFETCH(QStringList, entries);
  QCOMPARE(ReadSongList(bytes), entries);
}

void TestSongListFiles::writesEveryEntryFollowedByCrLf() {
  const QStringList entries{"/a.wav", "", "  blanks  ", QString::fromUtf8("/música/日本 語.wav")};
  // The result is optional: value() is taken here because this list is writable, while an
  // unwritable list tests false further down.
  const QByteArray bytes = WriteSongList(entries).value();
  // Every entry, the empty one included, is followed by CR LF, so the empty entry shows up as a
  // second "\r\n" in a row.
  QCOMPARE(bytes, Utf8("/a.wav\r\n\r\n  blanks  \r\n/m\xc3\xbasica/\xe6\x97\xa5\xe6\x9c\xac \xe8\xaa\x9e.wav\r\n"));
  QCOMPARE(ReadSongList(bytes), entries);
  // A name that starts with U+FEFF keeps it, first in the file or not.
  const QStringList marked{kMark, kMark + "/x.wav"};
  QCOMPARE(ReadSongList(WriteSongList(marked).value()), marked);
  // An empty list is not refused: it gives an empty byte array rather than no value.
  QCOMPARE(WriteSongList({}), QByteArray());
  // An entry that would read back as something else is not written at all.
  for (const QString& unwritable : {QString("/a\nb.wav"), QString("/a\rb.wav"), QString("/a") + QChar(0) + "b.wav",
                                    QString::fromUtf8("/\xef\xbf\xbd.wav")})
    QVERIFY2(!WriteSongList({"/ok.wav", unwritable}), qPrintable(unwritable));
}

// The list made beforehand has times and a total, so the snapshot shows whether opening clears
// both.
void TestSongListFiles::openReplacesTheListAndShowsTheFile() {
  TFormFixture fixture;
  MakeCountedList(fixture);
  const QString path = fixture.Folder() + "/exam.slt";
  // The file mixes CR LF, a lone LF, no final line end and a repeated name, and all three entries
  // are expected in file order.
  WriteBytes(path, "/songs/One.wav\r\n/songs/two.wav\n/songs/One.wav");
  OpenSongList(fixture, path);
  // The first Open dialog starts in the fixture folder with the "*.slt" pattern and no default
  // suffix.
  QCOMPARE(fixture.Messages.FileDialogs,
           QList<TShownFileDialog>({{.kind = TShownFileDialog::Open,
                                      .request = {.folder = fixture.Folder(),
                                                  .fileName = "*.slt",
                                                  .filters = kFilters,
                                                  .defaultSuffix = ""}}}));
  // Opening clears the times and resets Count. The count label becomes 3, Play is enabled, and
  // both the window caption and SongListFileName become the opened path.
  QCOMPARE(ListShown(fixture), (TListShown{.songs = {"/songs/One.wav", "/songs/two.wav", "/songs/One.wav"},
                                           .times = {},
                                           .songCount = "3",
                                           .countCaption = "Count",
                                           .windowCaption = path,
                                           .songListFileName = path,
                                           .play = true}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
  // The next dialog starts at that file.
  OpenSongList(fixture, std::nullopt);
  // After opening Folder() + "/exam.slt", the request is split into the folder with a trailing "/"
  // and the bare name "exam.slt". The first dialog gave the folder without a slash and a "*.slt"
  // pattern.
  QCOMPARE(fixture.Messages.FileDialogs.last().request,
           (TFileDialogRequest{.folder = fixture.Folder() + "/", .fileName = "exam.slt", .filters = kFilters, .defaultSuffix = ""}));
}

// A file of zero bytes opens as a list with no entries, yet Play is enabled and the file becomes
// the current one.
void TestSongListFiles::openOfAFileWithoutLinesStillEnablesPlay() {
  TFormFixture fixture;
  const QString path = fixture.Folder() + "/empty.slt";
  WriteBytes(path, "");
  OpenSongList(fixture, path);
  QCOMPARE(ListShown(fixture), (TListShown{.songs = {},
                                           .times = {},
                                           .songCount = "0",
                                           .countCaption = "Count",
                                           .windowCaption = path,
                                           .songListFileName = path,
                                           .play = true}));
  // Play then has no song 0 to fetch.
  QTest::mouseClick(fixture.Form().ButtonPlay, Qt::LeftButton);
  // The failure reaches the user as exactly one ErrorReport message.
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::ErrorReport, .text = "List index out of bounds (0)."}}));
}

void TestSongListFiles::openCancelledChangesNothing() {
  TFormFixture fixture;
  MakeCountedList(fixture);
  const TListShown before = ListShown(fixture);
  OpenSongList(fixture, std::nullopt);
  // The dialog was shown once; cancelling it leaves every part of the snapshot and shows no
  // message.
  QCOMPARE(fixture.Messages.FileDialogs.size(), 1);
  QCOMPARE(ListShown(fixture), before);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestSongListFiles::openThatCannotReadChangesNothing_data() {
  QTest::addColumn<QString>("name");
  // The "lists" folder is created by the test, so this row names a path that exists but is not a
  // file.
  QTest::newRow("a folder") << "lists";
  QTest::newRow("a missing file") << "gone.slt";
}

void TestSongListFiles::openThatCannotReadChangesNothing() {
  QFETCH(QString, name);
  TFormFixture fixture;
  MakeCountedList(fixture);
  // This directory must exist for the "a folder" row; the missing file is simply never written.
  QDir(fixture.Folder()).mkdir("lists");
  // A list opened before, so that the caption and the file name show one.
  const QString earlier = fixture.Folder() + "/earlier.slt";
  WriteBytes(earlier, "/x.wav\r\n");
  // An earlier successful open gives the caption and file name non-default values, so a failed
  // open can be seen not to reset them.
  OpenSongList(fixture, earlier);
  const TListShown before = ListShown(fixture);
  const QString path = fixture.Folder() + "/" + name;
  OpenSongList(fixture, path);
  // The only message is Information "Cannot read " followed by the full path from the dialog.
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Cannot read " + path}}));
  QCOMPARE(ListShown(fixture), before);
}

void TestSongListFiles::saveWritesTheListAndTheDialogsFollowTheFile() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCountedList(fixture);
  const TListShown before = ListShown(fixture);
  const QString folder = fixture.Folder();
  // The answer from the dialog has no extension.
  SaveSongList(fixture, folder + "/exam");  // typed without an extension
  // The file actually written is "exam.slt", so the "slt" default suffix is added to a name typed
  // without one.
  const QString path = folder + "/exam.slt";
  // Unlike Open, the Save dialog asks for the default suffix "slt".
  QCOMPARE(fixture.Messages.FileDialogs,
           QList<TShownFileDialog>({{.kind = TShownFileDialog::Save,
                                      .request = {.folder = folder,
                                                  .fileName = "*.slt",
                                                  .filters = kFilters,
                                                  .defaultSuffix = "slt"}}}));
  // Each song is written as its full path followed by CR LF, in list order.
  QCOMPARE(ReadBytes(path), (folder + "/a.wav\r\n" + folder + "/b.wav\r\n").toUtf8());
  TListShown after = before;
  // Only the window caption and the file name change, both to the path with its suffix.
  after.windowCaption = after.songListFileName = path;
  QCOMPARE(ListShown(fixture), after);  // the list, its times and its total stay
  QVERIFY(fixture.Messages.Shown.isEmpty());

  // After New SongList the next save proposes that file again, and replaces
  // it whole with the new list.
  form.MenuFileNewSongList->trigger();
  fixture.SelectCandidate("b.wav");
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  SaveSongList(fixture, path);
  // The second dialog starts from the current file, split into the folder with a trailing "/" and
  // the name "exam.slt".
  QCOMPARE(fixture.Messages.FileDialogs.last().request,
           (TFileDialogRequest{.folder = folder + "/", .fileName = "exam.slt", .filters = kFilters,
                               .defaultSuffix = "slt"}));
  // The file now holds only the new one-song list: it is replaced, not appended to.
  QCOMPARE(ReadBytes(path), (folder + "/b.wav\r\n").toUtf8());
  QCOMPARE(Caption(&form), path);
}

void TestSongListFiles::saveOfAnEmptyListSaysSo() {
  TFormFixture fixture;
  // A path is scripted, but with an empty list the dialog is never shown.
  SaveSongList(fixture, fixture.Folder() + "/exam.slt");
  // The message comes before any dialog, and no file is created.
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Nothing to save."}}));
  QVERIFY(fixture.Messages.FileDialogs.isEmpty());
  QVERIFY(!QFile::exists(fixture.Folder() + "/exam.slt"));
}

void TestSongListFiles::saveThatCannotWriteKeepsTheOldFileAndCaption() {
  TFormFixture fixture;
  MakeCountedList(fixture);
  const QString saved = fixture.Folder() + "/exam.slt";
  // A first, successful save gives an old file and caption that the failed save must leave alone.
  SaveSongList(fixture, saved);
  const QByteArray savedBytes = ReadBytes(saved);
  const TListShown before = ListShown(fixture);
  // A path under a regular file: no folder to write in, even for root.
  WriteBytes(fixture.Folder() + "/plain", "not a folder");
  const QString unwritable = fixture.Folder() + "/plain/exam.slt";
  SaveSongList(fixture, unwritable);
  // The message names the path the dialog gave, not the file saved before.
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Cannot write " + unwritable}}));
  // The caption and file name still show the earlier saved file.
  QCOMPARE(ListShown(fixture), before);
  QCOMPARE(ReadBytes(saved), savedBytes);
}

// A list that the file could not give back as it is, saved over an
// existing file: a name with a line break in it (a file system allows it),
// and one read from a list by bytes that were not UTF-8. Saving fails as a
// write does, and the old file stays byte for byte.
void TestSongListFiles::saveOfAListTheFileCannotHoldKeepsTheOldFile() {
  // Each name gets a fresh fixture and folder, so the two cases cannot affect each other.
  for (const QByteArray& name : {QByteArray("two\nlines.wav"), QByteArray("latin\xff.wav")}) {
    TFormFixture fixture;
    MakeCountedList(fixture);
    const QString saved = fixture.Folder() + "/exam.slt";
    SaveSongList(fixture, saved);
    const QByteArray savedBytes = ReadBytes(saved);
    // QFile::decodeName turns the raw name bytes into a QString the way a file name would be read.
    const QString odd = fixture.Folder() + "/" + QFile::decodeName(name);
    // The entry goes straight into the model, bypassing Add, so no such file has to exist.
    fixture.Form().ListSong->Model().Append({odd});
    // Clearing here makes the check below see only what the second save says.
    fixture.Messages.Shown.clear();
    SaveSongList(fixture, saved);
    QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Cannot write " + saved}}));
    QCOMPARE(ReadBytes(saved), savedBytes);
    // The refused entry stays in the list, so the user keeps it.
    QCOMPARE(fixture.Songs().last(), odd);
  }
}

// The disk fills up in the middle of the save: the user is told as for any
// write that fails, the old file stays byte for byte, and nothing of the new
// one is left beside it.
void TestSongListFiles::saveOntoAFullDiskKeepsTheOldFile() {
  TFormFixture fixture;
  MakeCountedList(fixture);
  // Saves go into disk.Folder(); LeaveRoom is called later to cut the free space down.
  TFullDisk disk(fixture.Folder() + "/volume");
  const QString saved = disk.Folder() + "/exam.slt";
  SaveSongList(fixture, saved);
  const QByteArray savedBytes = ReadBytes(saved);
  // The first save succeeded and begins with the first song's encoded path.
  QVERIFY(savedBytes.startsWith(QFile::encodeName(fixture.Folder() + "/a.wav")));
  // Some 10 KiB of names, of which the first 4 KiB find room.
  for (int song = 0; song < 200; ++song)
    fixture.Form().ListSong->Model().Append({fixture.Folder() + QString("/song number %1.wav").arg(song)});
  // The file names in the folder before the failing save, to show that no partly written file is
  // left behind.
  const QStringList filesBefore = QDir(disk.Folder()).entryList(QDir::Files);
  disk.LeaveRoom(4096);
  fixture.Messages.Shown.clear();
  SaveSongList(fixture, saved);
  // Logs the failure the disk reported, for the test log only.
  qInfo("the save failed with %s", disk.Failure());
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Cannot write " + saved}}));
  QCOMPARE(ReadBytes(saved), savedBytes);
  QStringList filesAfter = QDir(disk.Folder()).entryList(QDir::Files);
  // A file named "filler" is left out of the comparison; every other file in the folder must be as
  // before the save.
  filesAfter.removeAll("filler");
  QCOMPARE(filesAfter, filesBefore);
  // 2 songs from MakeCountedList plus the 200 appended: the failed save took nothing out of the
  // list.
  QCOMPARE(fixture.Songs().size(), 202);
}

void TestSongListFiles::namesInAnyScriptRoundTripAsTheirBytes() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  // Names in several scripts, held in a folder whose own name is not ASCII.
  fixture.MakeCandidates({QString::fromUtf8("Dvořák – Humoreska.wav"), QString::fromUtf8("練習 一.wav"),
                          QString::fromUtf8("ça va.wav")},
                         QString::fromUtf8("Écoute 聴解"));
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  const QStringList songs = fixture.Songs();
  const QString path = fixture.Folder() + QString::fromUtf8("/списки 一.slt");
  SaveSongList(fixture, path);
  QByteArray expected;
  // The expected bytes are each song's path through QFile::encodeName, followed by CR LF.
  for (const QString& song : songs) expected += QFile::encodeName(song) + "\r\n";
  QCOMPARE(ReadBytes(path), expected);
  // The "c" is written as \x63 because a hex escape takes in every hex digit that follows it, and
  // "c" is one.
  QVERIFY(expected.contains("\xc3\x89\x63oute \xe8\x81\xb4\xe8\xa7\xa3/"));  // the folder's own UTF-8 bytes

  // The list is emptied first, so the songs compared below can only have come from the file.
  form.MenuFileNewSongList->trigger();
  OpenSongList(fixture, path);
  QCOMPARE(fixture.Songs(), songs);
  // And every one of them plays.
  fixture.Form().ListSong->SetItemIndex(2);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  QVERIFY(fixture.Messages.Shown.isEmpty());
  QCOMPARE(form.MediaPlayer2->FileName, songs[2]);
}

void TestSongListFiles::aNameThatIsNotUtf8IsRefusedNotGuessed() {
  TFormFixture fixture;
  // A file whose name really is U+FFFD, which a wrong guess would play, and
  // a list naming a file by a byte that is not UTF-8.
  WriteTone(fixture.Folder() + QString::fromUtf8("/\uFFFD.wav"));
  const QString list = fixture.Folder() + "/latin1.slt";
  // The folder is written as its encoded bytes, followed by a name made of a byte that is not
  // valid UTF-8.
  WriteBytes(list, QFile::encodeName(fixture.Folder()) + "/\xff.wav\r\n");
  OpenSongList(fixture, list);
  // Opening keeps the undecodable line as one entry rather than dropping it.
  QCOMPARE(fixture.Songs().size(), 1);
  QTest::mouseClick(fixture.Form().ButtonPlay, Qt::LeftButton);
  const QList<TShownMessage> shown = fixture.Messages.Shown;
  // Play fails with exactly one ErrorReport whose text says the name is not UTF-8, and the player
  // is left closed.
  QCOMPARE(shown.size(), 1);
  QCOMPARE(shown[0].kind, Kind::ErrorReport);
  QVERIFY2(shown[0].text.contains("not UTF-8"), qPrintable(shown[0].text));
  QVERIFY(!fixture.Form().MediaPlayer2->IsOpen());
}

// QTEST_MAIN supplies main() for this test class, and the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSongListFiles)
#include "test_song_list_files.moc"
