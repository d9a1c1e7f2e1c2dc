// The candidate browser: volumes, folders and the "*.wav" files kept in step.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <cstdio>
#include <QStorageInfo>
#include <QTest>

#include "app/error_dispatch.h"
#include "support/form_fixture.h"
#include "support/wav_fixture.h"
#include "widgets/directory_list_box.h"
#include "widgets/drive_combo_box.h"
#include "widgets/file_list_box.h"

namespace {

// Opens a folder of the list as the user does, with a double-click on it.
void DoubleClick(TDirectoryListBox* list, QListWidgetItem* item) {
  list->scrollToItem(item);
  const QPoint at = list->visualItemRect(item).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

class TestCandidateBrowser : public QObject {
  Q_OBJECT
 private slots:
  void startsInTheStartFolder();
  void listsWaveFilesInAnyCaseSortedByName();
  void aNameThatIsNotUtf8IsListedAndRefused();
  void fileNameIsFolderAndName();
  void openingAFolderMakesItCurrentAndListsIt();
  void aFolderThatCannotBeOpenedIsReported();
  void choosingAVolumeOpensItsRoot();
};

void TestCandidateBrowser::startsInTheStartFolder() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  QCOMPARE(form.DirectoryList->Directory(), fixture.Folder());
  QCOMPARE(form.FileList->Directory(), fixture.Folder());
  QCOMPARE(form.DriveList->Drive(), QStorageInfo(fixture.Folder()).rootPath());
  QVERIFY(form.DriveList->findData(QString("/")) >= 0);
}

void TestCandidateBrowser::listsWaveFilesInAnyCaseSortedByName() {
  TFormFixture fixture;
  QDir(fixture.Folder()).mkdir("folder.wav");  // a folder is no candidate
  WriteBytes(fixture.Folder() + "/readme.txt", "text");
  WriteBytes(fixture.Folder() + "/wav", "no extension");
  fixture.MakeCandidates({"b.wav", "C.WAV", "a.Wav", "ä.wav"});
  QCOMPARE(fixture.Form().FileList->Names(), QStringList({"a.Wav", "b.wav", "C.WAV", "ä.wav"}));
}

// A name whose bytes are not UTF-8 (written on another system, say) is
// listed with U+FFFD for what it cannot show, so the user sees the file is
// there; previewing or adding it says why it cannot be used, and AddAll
// adds the others.
void TestCandidateBrowser::aNameThatIsNotUtf8IsListedAndRefused() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QByteArray latin1Name = QFile::encodeName(fixture.Folder()) + "/caf\xe9.wav";
  WriteTone(fixture.Folder() + "/scratch.wav");
  WriteTone(fixture.Folder() + "/good.wav");
  QCOMPARE(::rename(QFile::encodeName(fixture.Folder() + "/scratch.wav").constData(), latin1Name.constData()), 0);
  fixture.Browse(fixture.Folder());
  const QString shown = QString("caf") + QChar::ReplacementCharacter + ".wav";
  QCOMPARE(form.FileList->Names(), QStringList({shown, "good.wav"}));
  const QString refusal = fixture.Folder() + "/" + shown +
                          ": The file name holds bytes that are not UTF-8 text; rename the file to open it.";

  fixture.SelectCandidate(shown);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList{refusal});
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList{refusal});
  QVERIFY(fixture.Songs().isEmpty());
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList{refusal});
  QCOMPARE(fixture.Songs(), QStringList{fixture.Folder() + "/good.wav"});
}

void TestCandidateBrowser::fileNameIsFolderAndName() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"one.wav", "two.wav"});
  QVERIFY(form.FileList->FileName().isEmpty());
  fixture.SelectCandidate("two.wav");
  QCOMPARE(form.FileList->FileName(), fixture.Folder() + "/two.wav");
  // At a root folder the separator is not doubled.
  form.FileList->SetDirectory("/");
  QVERIFY(!form.FileList->FileName().startsWith("//"));
}

void TestCandidateBrowser::openingAFolderMakesItCurrentAndListsIt() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"deep.wav"}, "sub/inner");
  fixture.Browse(fixture.Folder());
  // The chain from the root down to the folder, then its subfolders.
  const int rows = form.DirectoryList->count();
  QCOMPARE(form.DirectoryList->FolderOf(form.DirectoryList->item(0)), QString("/"));
  QCOMPARE(form.DirectoryList->FolderOf(form.DirectoryList->item(rows - 1)), fixture.Folder() + "/sub");
  QCOMPARE(form.DirectoryList->FolderOf(form.DirectoryList->currentItem()), fixture.Folder());

  // Opening an item with a double-click: down to a subfolder, and to its own.
  DoubleClick(form.DirectoryList, form.DirectoryList->item(rows - 1));
  QCOMPARE(QDir::currentPath(), fixture.Folder() + "/sub");
  QVERIFY(form.FileList->Names().isEmpty());
  DoubleClick(form.DirectoryList, form.DirectoryList->item(form.DirectoryList->count() - 1));
  QCOMPARE(QDir::currentPath(), fixture.Folder() + "/sub/inner");
  QCOMPARE(form.FileList->Names(), QStringList({"deep.wav"}));
  // Back up the chain.
  DoubleClick(form.DirectoryList, form.DirectoryList->item(0));
  QCOMPARE(QDir::currentPath(), QString("/"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestCandidateBrowser::aFolderThatCannotBeOpenedIsReported() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeCandidates({"a.wav"});
  // A regular file where a folder should be stops even root.
  WriteBytes(fixture.Folder() + "/blocked", "file");
  const QString missing = fixture.Folder() + "/blocked/inner";
  Dispatch(fixture.Messages, [&] { form.DirectoryListOpen(missing); });
  QCOMPARE(fixture.Messages.Take(), QStringList({"Cannot open folder " + missing + "."}));
  QCOMPARE(form.DirectoryList->Directory(), fixture.Folder());
  QCOMPARE(QDir::currentPath(), fixture.Folder());
  QCOMPARE(form.FileList->Names(), QStringList({"a.wav"}));
}

void TestCandidateBrowser::choosingAVolumeOpensItsRoot() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const int root = form.DriveList->findData(QString("/"));
  form.DriveList->setCurrentIndex(root);
  // Choosing it from the opened list, even while it is the one shown.
  QTest::keyClick(form.DriveList, Qt::Key_F4);
  QTest::keyClick(form.DriveList->view(), Qt::Key_Return);
  QCOMPARE(form.DirectoryList->Directory(), QString("/"));
  QCOMPARE(QDir::currentPath(), QString("/"));
  QCOMPARE(form.DriveList->Drive(), QString("/"));
}

QTEST_MAIN(TestCandidateBrowser)
#include "test_candidate_browser.moc"
