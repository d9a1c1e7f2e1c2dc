#pragma once
#include "app/messages.h"

class QWidget;

// The messages as Qt's modal message boxes over the main window.
class TQtMessages : public TMessages {
 public:
  void SetParent(QWidget* parent) { fParent = parent; }
  void Information(const QString& text) override;
  TCautionAnswer Caution(const QString& text, TCautionButtons buttons) override;
  void ErrorReport(const QString& text) override;

 private:
  QWidget* fParent = nullptr;
};
