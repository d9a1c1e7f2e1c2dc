// The dialogs File > Export SongList shows through the messages interface,
// as Qt shows them: the progress window, and a save dialog whose filter
// chosen picks the extension added.
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/qt_messages.h"
#include "support/while_dialog_is_up.h"

namespace {

const QStringList kExportFilters = {"WAV files (*.wav)", "FLAC files (*.flac)"};

QProgressDialog* ProgressDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QProgressDialog*>(widget)) return dialog;
  return nullptr;
}

// Chooses the file dialog's next filter as the user does, from its list.
void ChooseNextFilter(QFileDialog& dialog) {
  auto* kinds = dialog.findChild<QComboBox*>("fileTypeCombo");
  QVERIFY(kinds);
  kinds->setFocus();
  QTest::keyClick(kinds, Qt::Key_Down);
}

}  // namespace

class TestExportDialogs : public QObject {
  Q_OBJECT
 private slots:
  void theProgressWindowShowsAndCancelsOnce();
  void theChosenFilterPicksTheExtension();
  void suffixOfFilter_data();
  void suffixOfFilter();
};

// A modeless window with the title, the text and the bar given; Cancel
// runs OnCancel once and closes it for good; it goes with its view.
void TestExportDialogs::theProgressWindowShowsAndCancelsOnce() {
  QWidget window;
  window.show();
  TQtMessages messages;
  messages.SetParent(&window);
  std::unique_ptr<TProgressView> view = messages.ShowProgress("Export SongList");
  int cancels = 0;
  view->OnCancel = [&] { ++cancels; };
  QProgressDialog* dialog = ProgressDialog();
  QVERIFY(dialog);
  QVERIFY(dialog->isVisible());
  QCOMPARE(dialog->windowModality(), Qt::NonModal);
  QCOMPARE(dialog->windowTitle(), QString("Export SongList"));
  QVERIFY(!QApplication::activeModalWidget());
  view->Update("Writing song 2 of 3:\n/songs/b.wav", 500);
  QCOMPARE(dialog->labelText(), QString("Writing song 2 of 3:\n/songs/b.wav"));
  QCOMPARE(dialog->value(), 500);
  QCOMPARE(dialog->maximum(), 1000);

  auto* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  QTest::mouseClick(cancel, Qt::LeftButton);
  QCOMPARE(cancels, 1);
  QVERIFY(!dialog->isVisible());
  view->Update("Writing song 3 of 3:\n/songs/c.wav", 900);  // a report already on its way
  QCoreApplication::processEvents();
  QVERIFY(!dialog->isVisible());
  QCOMPARE(cancels, 1);
  view.reset();
  QVERIFY(!ProgressDialog());
}

// Choosing FLAC puts ".flac" on the name shown and on a name typed without
// an extension; back on WAV, ".wav".
void TestExportDialogs::theChosenFilterPicksTheExtension() {
  QTemporaryDir folder;
  TQtMessages messages;
  const TFileDialogRequest request{
      .folder = folder.path(), .fileName = "songlist.wav", .filters = kExportFilters, .defaultSuffix = "wav"};
  for (const bool flac : {true, false}) {
    QString shown;
    WhileDialogIsUp([&](QFileDialog& dialog) {
      ChooseNextFilter(dialog);
      if (!flac) {
        auto* kinds = dialog.findChild<QComboBox*>("fileTypeCombo");
        QTest::keyClick(kinds, Qt::Key_Up);
      }
      auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
      shown = name->text();
      name->setText("exam");
      static_cast<QDialog&>(dialog).accept();
    });
    const QString suffix = flac ? "flac" : "wav";
    QCOMPARE(messages.SaveFileName(request), std::optional<QString>(folder.filePath("exam." + suffix)));
    QCOMPARE(shown, "songlist." + suffix);
  }
}

void TestExportDialogs::suffixOfFilter_data() {
  QTest::addColumn<QString>("filter");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("one extension") << "FLAC files (*.flac)" << "flac";
  QTest::newRow("the song lists'") << "SongList files (*.slt)" << "slt";
  QTest::newRow("every file") << "All files (*)" << "";
  QTest::newRow("several extensions") << "Sound files (*.wav *.flac)" << "";
  QTest::newRow("no pattern") << "Sound files" << "";
}

void TestExportDialogs::suffixOfFilter() {
  QFETCH(QString, filter);
  QFETCH(QString, suffix);
  QCOMPARE(SuffixOfFilter(filter), suffix);
}

QTEST_MAIN(TestExportDialogs)
#include "test_export_dialogs.moc"
