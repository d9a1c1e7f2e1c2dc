// The settings file: FormCreate reading the folder and the interval from
// "belvorin.ini" in the start folder, stopping at the first failure with
// the error report, and File > Exit writing them back.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "support/wav_fixture.h"
#include "widgets/directory_list_box.h"
#include "widgets/spin_edit.h"

namespace {

using Kind = TShownMessage::TKind;

// Writes the settings file, "<start>" standing for the start folder's bytes;
// "<none>" writes no file.
std::function<void(const QString&)> StartWith(const QByteArray& content) {
  return [content](const QString& folder) {
    QDir(folder).mkdir("waves");
    QDir(folder).mkdir(QString::fromUtf8("música 日本"));
    if (content == "<none>") return;
    QByteArray bytes = content;
    // The start folder goes in as its local file name bytes, the same encoding the exit test
    // expects the program to write back.
    bytes.replace("<start>", QFile::encodeName(folder));
    WriteBytes(folder + "/belvorin.ini", bytes);
  };
}

}  // namespace

class TestSettingsFile : public QObject {
  Q_OBJECT
 private slots:
  void formCreateAppliesWhatItCanRead_data();
  void formCreateAppliesWhatItCanRead();
  void theFileBesideTheProgramIsNotRead();
  void exitWritesBothLinesAndTheNextStartShowsThem();
  void closingOtherwiseWritesNothing();
  void exitThatCannotWriteKeepsTheWindowOpen();
  void exitRefusesAFolderThatWouldNotReadBack();
  void exitOntoAFullDiskKeepsTheWindowOpen();
};

void TestSettingsFile::formCreateAppliesWhatItCanRead_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QString>("folder");  // under the start folder; "" is the start folder
  QTest::addColumn<int>("interval");
  QTest::addColumn<QString>("report");  // "<path>" stands for the settings file's path
  QTest::newRow("folder and interval") << QByteArray("workdirectory=<start>/waves\r\ninterval=1500\r\n") << "waves"
                                       << 1500 << "";
  QTest::newRow("lone LF, lone CR, no last line end")
      << QByteArray("workdirectory=<start>/waves\rinterval=500\nignored") << "waves" << 500 << "";
  QTest::newRow("further lines are ignored")
      << QByteArray("workdirectory=<start>/waves\r\ninterval=500\r\nwhatever=1\r\n") << "waves" << 500 << "";
  // The folder's UTF-8 bytes are decoded to the folder StartWith made, and 0 is an accepted
  // interval.
  QTest::newRow("a folder in any script") << QByteArray("workdirectory=<start>/m\xc3\xbasica \xe6\x97\xa5\xe6\x9c\xac\r\n"
                                                        "interval=0\r\n")
                                          << QString::fromUtf8("música 日本") << 0 << "";
  QTest::newRow("above 10000 comes back as 10000")
      << QByteArray("workdirectory=<start>/waves\r\ninterval=20000\r\n") << "waves" << 10000 << "";
  QTest::newRow("a negative one as 0") << QByteArray("workdirectory=<start>/waves\r\ninterval=-500\r\n") << "waves" << 0
                                       << "";
  QTest::newRow("blanks before the number") << QByteArray("workdirectory=<start>/waves\r\ninterval=  1500\r\n")
                                            << "waves" << 1500 << "";
  QTest::newRow("the keys are not read")
      << QByteArray("xxxxxxxxxxxxxx<start>/waves\r\nyyyyyyyyy700\r\n") << "waves" << 700 << "";
  // "folder=1234567" is 14 characters, as long as "workdirectory=", so the path after it comes out
  // whole.
  QTest::newRow("a shorter key loses characters of the folder")
      << QByteArray("folder=1234567<start>/waves\r\ninterval=700\r\n") << "waves" << 700 << "";
  QTest::newRow("a line 1 of 14 characters leaves the browser where it is")
      << QByteArray("workdirectory=\r\ninterval=700\r\n") << "" << 700 << "";
  QTest::newRow("a blank after the number") << QByteArray("workdirectory=<start>/waves\r\ninterval=1500 \r\n")
                                            << "waves" << 2000
                                            << "Cannot read the interval from the settings file \"<path>\": "
                                               "'1500 ' is not a valid integer value.";
  QTest::newRow("one line only") << QByteArray("workdirectory=<start>/waves\r\n") << "waves" << 2000
                                 << "Cannot read the interval from the settings file \"<path>\": "
                                    "the file has no second line.";
  // With 15 characters before the path, skipping 14 leaves "=<start>/waves", which is taken
  // relative to the start folder and names no existing folder; the interval line is then not read.
  QTest::newRow("a longer key keeps characters of the folder")
      << QByteArray("workdirectoryX=<start>/waves\r\ninterval=700\r\n") << "" << 2000
      << "Cannot open folder <start>/=<start>/waves.";
  QTest::newRow("a folder that does not exist") << QByteArray("workdirectory=<start>/gone\r\ninterval=700\r\n") << ""
                                                << 2000 << "Cannot open folder <start>/gone.";
  // The 0xff byte is not valid UTF-8, so the name is refused whole rather than decoded with a
  // replacement.
  QTest::newRow("a folder whose name is not UTF-8, not guessed at")
      << QByteArray("workdirectory=<start>/wav\xffs\r\ninterval=700\r\n") << "" << 2000
      << "Cannot read the folder from the settings file \"<path>\": "
         "the folder's name holds bytes that are not UTF-8 text.";
  QTest::newRow("no line") << QByteArray() << "" << 2000
                           << "Cannot read the folder from the settings file \"<path>\": the file has no lines.";
  QTest::newRow("no file") << QByteArray("<none>") << "" << 2000
                           << "Cannot open the settings file \"<path>\": No such file or directory.";
}

// Each row starts a form and checks StartDir, the browser's folder and the current directory,
// which must agree, then the interval and the one error report expected, if any.
void TestSettingsFile::formCreateAppliesWhatItCanRead() {
  QFETCH(QByteArray, content);
  QFETCH(QString, folder);
  QFETCH(int, interval);
  QFETCH(QString, report);
  TFormFixture fixture(StartWith(content));
  TFormMain& form = fixture.Form();
  QCOMPARE(form.StartDir, fixture.Folder());
  const QString shown = folder.isEmpty() ? fixture.Folder() : fixture.Folder() + "/" + folder;
  QCOMPARE(form.DirectoryList->Directory(), shown);
  QCOMPARE(QDir::currentPath(), shown);
  QCOMPARE(form.SpinInterval->value(), interval);
  QList<TShownMessage> expected;
  // The report's placeholders are filled with this run's paths; a row with no report expects no
  // message at all.
  if (!report.isEmpty())
    expected.append({.kind = Kind::ErrorReport, .text = QString(report)
                                            .replace("<path>", fixture.Folder() + "/belvorin.ini")
                                            .replace("<start>", fixture.Folder())});
  QCOMPARE(fixture.Messages.Shown, expected);
}

// The check before writing keeps the test from overwriting and then deleting a real file beside
// the program; removing it right after the fixture is made means it is gone even when a check
// below fails.
void TestSettingsFile::theFileBesideTheProgramIsNotRead() {
  const QString besideProgram = QCoreApplication::applicationDirPath() + "/belvorin.ini";
  QVERIFY(!QFile::exists(besideProgram));
  WriteBytes(besideProgram, "workdirectory=/\r\ninterval=500\r\n");
  TFormFixture fixture(StartWith("<none>"));
  QFile::remove(besideProgram);
  QCOMPARE(fixture.Form().SpinInterval->value(), 2000);
  QCOMPARE(fixture.Form().DirectoryList->Directory(), fixture.Folder());
  // The one report is the start folder's missing file, so the file beside the program was not used
  // in its place.
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, Kind::ErrorReport);
}

// Exit writes both lines with CRLF and the folder as local file name bytes, then hides the window;
// a second start from those bytes shows the same folder, one whose name is not ASCII, and the same
// interval.
void TestSettingsFile::exitWritesBothLinesAndTheNextStartShowsThem() {
  TFormFixture fixture(StartWith("workdirectory=<start>\r\ninterval=2000\r\n"));
  TFormMain& form = fixture.Form();
  const QString folder = fixture.Folder() + QString::fromUtf8("/música 日本");
  fixture.Browse(folder);
  form.SpinInterval->setValue(3500);
  form.MenuFileExit->trigger();
  const QByteArray written = ReadBytes(fixture.Folder() + "/belvorin.ini");
  QCOMPARE(written, "workdirectory=" + QFile::encodeName(folder) + "\r\ninterval=3500\r\n");
  QVERIFY(!form.isVisible());
  QVERIFY(fixture.Messages.Shown.isEmpty());

  TFormFixture next([&written](const QString& start) { WriteBytes(start + "/belvorin.ini", written); });
  QCOMPARE(next.Form().DirectoryList->Directory(), folder);
  QCOMPARE(next.Form().SpinInterval->value(), 3500);
  QVERIFY(next.Messages.Shown.isEmpty());
}

// Closing the window any way other than File > Exit leaves the settings file byte for byte as it
// was, though folder and interval were changed.
void TestSettingsFile::closingOtherwiseWritesNothing() {
  const QByteArray content = "workdirectory=<start>\r\ninterval=2000\r\n";
  TFormFixture fixture(StartWith(content));
  const QByteArray before = ReadBytes(fixture.Folder() + "/belvorin.ini");
  fixture.Browse(fixture.Folder() + "/waves");
  fixture.Form().SpinInterval->setValue(500);
  QVERIFY(fixture.Form().close());
  QCOMPARE(ReadBytes(fixture.Folder() + "/belvorin.ini"), before);
}

// Pointing StartDir under a regular file makes the settings path impossible to create; the report
// must name that path, and the file in the real start folder stays untouched.
void TestSettingsFile::exitThatCannotWriteKeepsTheWindowOpen() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QString settings = fixture.Folder() + "/belvorin.ini";
  const QByteArray before = ReadBytes(settings);
  // A start folder under a regular file: nothing can be written there, even by root.
  WriteBytes(fixture.Folder() + "/plain", "not a folder");
  form.StartDir = fixture.Folder() + "/plain";
  form.MenuFileExit->trigger();
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, Kind::ErrorReport);
  QVERIFY2(fixture.Messages.Shown[0].text.startsWith("Cannot write the settings file \"" + fixture.Folder() +
                                                     "/plain/belvorin.ini\": "),
           qPrintable(fixture.Messages.Shown[0].text));
  QVERIFY(form.isVisible());
  QCOMPARE(ReadBytes(settings), before);
}

// A folder whose name holds a line break (a file system allows it) would
// come back cut, and line 2 would then not be the interval.
void TestSettingsFile::exitRefusesAFolderThatWouldNotReadBack() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QString settings = fixture.Folder() + "/belvorin.ini";
  const QByteArray before = ReadBytes(settings);
  // The mkdir must succeed for the case to mean anything; the browser is then shown to accept such
  // a folder, so only the write refuses it.
  QVERIFY(QDir(fixture.Folder()).mkdir("two\nlines"));
  fixture.Browse(fixture.Folder() + "/two\nlines");
  QCOMPARE(form.DirectoryList->Directory(), fixture.Folder() + "/two\nlines");
  form.MenuFileExit->trigger();
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::ErrorReport,
                                  .text = "Cannot write the settings file \"" + settings +
                                          "\": the folder's name holds a line break or bytes that are not UTF-8 text."}}));
  QVERIFY(form.isVisible());
  QCOMPARE(ReadBytes(settings), before);
}

// The disk fills up in the middle of writing the settings: the window stays
// open with the error report, and the old file stays byte for byte.
void TestSettingsFile::exitOntoAFullDiskKeepsTheWindowOpen() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  TFullDisk disk(fixture.Folder() + "/volume");
  const QString settings = disk.Folder() + "/belvorin.ini";
  const QByteArray before = "workdirectory=" + QFile::encodeName(fixture.Folder()) + "\r\ninterval=2000\r\n";
  WriteBytes(settings, before);
  form.StartDir = disk.Folder();
  form.SpinInterval->setValue(3500);
  disk.LeaveRoom(16);
  form.MenuFileExit->trigger();
  // The failure is logged to show which error the file system gave.
  qInfo("the write failed with %s", disk.Failure());
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, Kind::ErrorReport);
  QVERIFY2(fixture.Messages.Shown[0].text.startsWith("Cannot write the settings file \"" + settings + "\": "),
           qPrintable(fixture.Messages.Shown[0].text));
  QVERIFY(form.isVisible());
  QCOMPARE(ReadBytes(settings), before);
  // Apart from the filler file, only the settings file is left, so the failed write leaves no
  // partial or temporary file behind.
  QStringList files = QDir(disk.Folder()).entryList(QDir::Files);
  files.removeAll("filler");
  QCOMPARE(files, QStringList{"belvorin.ini"});
}

QTEST_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
