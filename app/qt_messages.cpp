#include "app/qt_messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

#include "app/application_title.h"
#include "app/window_texts.h"

void TQtMessages::Information(const QString& text) {
  QMessageBox::information(fParent, ApplicationTitle(), text, QMessageBox::Ok);
}

TCautionAnswer TQtMessages::Caution(const QString& text, TCautionButtons buttons) {
  const auto choice = buttons == TCautionButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
  return QMessageBox::warning(fParent, kCautionTitle, text, choice, QMessageBox::Ok) == QMessageBox::Ok
             ? TCautionAnswer::Ok
             : TCautionAnswer::Cancel;
}

void TQtMessages::ErrorReport(const QString& text) {
  QMessageBox::critical(fParent, ApplicationTitle(), text, QMessageBox::Ok);
}

namespace {

std::optional<QString> RunFileDialog(QWidget* parent, const TFileDialogRequest& request,
                                     QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString(), request.folder);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(request.filters);
  dialog.setDefaultSuffix(request.defaultSuffix);
  // A filter of one kind chosen in a save dialog makes that kind's
  // extension the one added; Qt's own dialog puts it in place of the
  // extension of the name shown too.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &request](const QString& filter) {
    const QString suffix = SuffixOfFilter(filter);
    dialog.setDefaultSuffix(suffix.isEmpty() ? request.defaultSuffix : suffix);
  });
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  // Some platforms' own dialogs leave the default suffix to the program.
  return mode == QFileDialog::AcceptSave ? WithDefaultSuffix(chosen, dialog.defaultSuffix()) : chosen;
}

}  // namespace

std::optional<QString> TQtMessages::OpenFileName(const TFileDialogRequest& request) {
  return RunFileDialog(fParent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtMessages::SaveFileName(const TFileDialogRequest& request) {
  return RunFileDialog(fParent, request, QFileDialog::AcceptSave);
}

namespace {

// What a progress view shows, in a QProgressDialog. The dialog hides itself
// on Cancel; what reaches it after that is not shown.
class TQtProgressView : public TProgressView {
 public:
  TQtProgressView(QWidget* parent, const QString& title) : fDialog(new QProgressDialog(parent)) {
    fDialog->setWindowTitle(title);
    fDialog->setWindowModality(Qt::NonModal);
    fDialog->setRange(0, kPermille);
    fDialog->setAutoClose(false);
    fDialog->setAutoReset(false);
    fDialog->setMinimumDuration(0);
    fDialog->setMinimumWidth(kMinimumWidth);
    QObject::connect(fDialog, &QProgressDialog::canceled, fDialog, [this] {
      if (fCancelled) return;
      fCancelled = true;
      if (OnCancel) OnCancel();
    });
    fDialog->show();
  }
  ~TQtProgressView() override { delete fDialog; }

  void Update(const QString& text, int permille) override {
    if (!fDialog || fCancelled) return;
    fDialog->setLabelText(text);
    fDialog->setValue(permille);
  }

 private:
  static constexpr int kPermille = 1000;
  // Wide enough for a path of a few folders without the dialog growing as
  // the songs go by.
  static constexpr int kMinimumWidth = 480;
  QPointer<QProgressDialog> fDialog;  // gone with its parent, if that goes first
  bool fCancelled = false;
};

}  // namespace

std::unique_ptr<TProgressView> TQtMessages::ShowProgress(const QString& title) {
  return std::make_unique<TQtProgressView>(fParent, title);
}
