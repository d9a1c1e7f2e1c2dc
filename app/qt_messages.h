#pragma once
#include "app/messages.h"

class QWidget;

// The messages as Qt's modal message boxes and file dialogs, and its
// modeless progress dialog, over the main window.
class TQtMessages : public TMessages {
 public:
  void SetParent(QWidget* parent) { fParent = parent; }
  void Information(const QString& text) override;
  TCautionAnswer Caution(const QString& text, TCautionButtons buttons) override;
  void ErrorReport(const QString& text) override;
  std::optional<QString> OpenFileName(const TFileDialogRequest& request) override;
  std::optional<QString> SaveFileName(const TFileDialogRequest& request) override;
  // A QProgressDialog over the main window, modeless.
  std::unique_ptr<TProgressView> ShowProgress(const QString& title) override;

 private:
  QWidget* fParent = nullptr;
};
