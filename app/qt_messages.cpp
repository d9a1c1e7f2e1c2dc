#include "app/qt_messages.h"

#include <QFileDialog>
#include <QMessageBox>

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
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().constFirst();
  // Some platforms' own dialogs leave the default suffix to the program.
  return mode == QFileDialog::AcceptSave ? WithDefaultSuffix(chosen, request.defaultSuffix) : chosen;
}

}  // namespace

std::optional<QString> TQtMessages::OpenFileName(const TFileDialogRequest& request) {
  return RunFileDialog(fParent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> TQtMessages::SaveFileName(const TFileDialogRequest& request) {
  return RunFileDialog(fParent, request, QFileDialog::AcceptSave);
}
