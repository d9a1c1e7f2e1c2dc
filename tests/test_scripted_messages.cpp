// The file dialogs behind the messages interface: what the scripted
// stand-in answers and records, the default suffix, and the Qt dialogs the
// program shows being given every part of the request.
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/qt_messages.h"
#include "support/scripted_messages.h"
#include "support/while_dialog_is_up.h"

namespace {

// Every test asks with this request: a pattern as the file name, two filters and the suffix "slt",
// so each field can be checked as passed through to the dialog.
TFileDialogRequest SongListRequest(const QString& folder) {
  return {.folder = folder,
          .fileName = "*.slt",
          .filters = {"SongList files (*.slt)", "All files (*)"},
          .defaultSuffix = "slt"};
}

}  // namespace

class TestScriptedMessages : public QObject {
  Q_OBJECT
 private slots:
  void scriptedDialogsAnswerInOrderAndRecordTheirRequests();
  void scriptedSaveAddsTheDefaultSuffix_data();
  void scriptedSaveAddsTheDefaultSuffix();
  void qtDialogsAreGivenTheRequest();
  void qtSaveDialogAddsTheDefaultSuffix();
};

// FileAnswers is used front to back, one answer per dialog whether it is an open or a save, and a
// std::nullopt in it answers as a cancel.
void TestScriptedMessages::scriptedDialogsAnswerInOrderAndRecordTheirRequests() {
  TScriptedMessages messages;
  messages.FileAnswers = {"/lists/a.slt", std::nullopt, "/lists/b"};
  const TFileDialogRequest first = SongListRequest("/start");
  // The second request differs in folder and name so that the record checked below shows which
  // request each dialog was given.
  TFileDialogRequest second = first;
  second.folder = "/lists/";
  second.fileName = "a.slt";

  QCOMPARE(messages.OpenFileName(first), std::optional<QString>("/lists/a.slt"));
  QCOMPARE(messages.SaveFileName(second), std::optional<QString>());  // the script's cancel
  QCOMPARE(messages.OpenFileName(first), std::optional<QString>("/lists/b"));  // an open adds no suffix
  QCOMPARE(messages.SaveFileName(first), std::optional<QString>());  // answers ran out: cancelled

  using Kind = TShownFileDialog::TKind;
  // Every call is recorded with its kind and request, the fourth too, although no answer was left
  // for it.
  QCOMPARE(messages.FileDialogs, QList<TShownFileDialog>({{.kind = Kind::Open, .request = first},
                                                          {.kind = Kind::Save, .request = second},
                                                          {.kind = Kind::Open, .request = first},
                                                          {.kind = Kind::Save, .request = first}}));
  QVERIFY(messages.FileAnswers.isEmpty());
  QVERIFY(messages.Shown.isEmpty());  // dialogs are not messages
}

// The suffix is added only when the last part of the path has no dot and the suffix is not empty;
// a name ending in a dot is left as typed.
void TestScriptedMessages::scriptedSaveAddsTheDefaultSuffix_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<QString>("chosen");
  QTest::newRow("a name without an extension") << "/l/list" << "slt" << "/l/list.slt";
  QTest::newRow("a name with one keeps it") << "/l/list.txt" << "slt" << "/l/list.txt";
  QTest::newRow("the suffix itself") << "/l/list.slt" << "slt" << "/l/list.slt";
  QTest::newRow("a dot in a folder is not an extension") << "/l/a.b/list" << "slt" << "/l/a.b/list.slt";
  QTest::newRow("a name ending in a dot stays as typed") << "/l/list." << "slt" << "/l/list.";
  QTest::newRow("no default suffix") << "/l/list" << "" << "/l/list";
}

void TestScriptedMessages::scriptedSaveAddsTheDefaultSuffix() {
  QFETCH(QString, typed);
  QFETCH(QString, suffix);
  QFETCH(QString, chosen);
  TScriptedMessages messages;
  messages.FileAnswers = {typed};
  TFileDialogRequest request = SongListRequest("/l");
  request.defaultSuffix = suffix;
  QCOMPARE(messages.SaveFileName(request), std::optional<QString>(chosen));
}

// The dialog is checked from inside while it is up: its folder, typed name, filters, suffix and
// mode must match the request, once for an open and once for a save.
void TestScriptedMessages::qtDialogsAreGivenTheRequest() {
  QTemporaryDir folder;
  TQtMessages messages;
  for (const bool save : {false, true}) {
    TFileDialogRequest seen;
    QFileDialog::AcceptMode mode{};
    // The callback is set up before the call because the call returns only once the dialog is
    // closed; rejecting the dialog makes the call return no name.
    WhileDialogIsUp([&](QFileDialog& dialog) {
      // The typed name is read from the dialog's child line edit named fileNameEdit, where the
      // request's file name pattern should appear.
      seen = {.folder = dialog.directory().absolutePath(),
              .fileName = dialog.findChild<QLineEdit*>("fileNameEdit")->text(),
              .filters = dialog.nameFilters(),
              .defaultSuffix = dialog.defaultSuffix()};
      mode = dialog.acceptMode();
      dialog.reject();
    });
    const TFileDialogRequest request = SongListRequest(folder.path());
    const auto chosen = save ? messages.SaveFileName(request) : messages.OpenFileName(request);
    QCOMPARE(chosen, std::optional<QString>());
    QCOMPARE(seen, request);
    QCOMPARE(mode, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  }
}

// Typing a bare name and accepting the real dialog checks that QFileDialog itself appends the
// request's suffix, and that the result lies in the request's folder.
void TestScriptedMessages::qtSaveDialogAddsTheDefaultSuffix() {
  QTemporaryDir folder;
  TQtMessages messages;
  WhileDialogIsUp([](QFileDialog& dialog) {
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("exam");
    static_cast<QDialog&>(dialog).accept();  // QFileDialog's own accept, which adds the suffix
  });
  QCOMPARE(messages.SaveFileName(SongListRequest(folder.path())), std::optional<QString>(folder.filePath("exam.slt")));
}

QTEST_MAIN(TestScriptedMessages)
#include "test_scripted_messages.moc"
