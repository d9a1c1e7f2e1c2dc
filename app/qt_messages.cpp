#include "app/qt_messages.h"

#include <QMessageBox>

#include "app/application_title.h"

void TQtMessages::Information(const QString& text) {
  QMessageBox::information(fParent, ApplicationTitle(), text, QMessageBox::Ok);
}

TCautionAnswer TQtMessages::Caution(const QString& text, TCautionButtons buttons) {
  const auto choice = buttons == TCautionButtons::OkCancel ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok;
  return QMessageBox::warning(fParent, QStringLiteral("Caution"), text, choice, QMessageBox::Ok) == QMessageBox::Ok
             ? TCautionAnswer::Ok
             : TCautionAnswer::Cancel;
}

void TQtMessages::ErrorReport(const QString& text) {
  QMessageBox::critical(fParent, ApplicationTitle(), text, QMessageBox::Ok);
}
