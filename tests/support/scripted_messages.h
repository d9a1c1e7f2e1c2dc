#pragma once
// Messages for tests: records every message shown and every file dialog
// opened, and answers every question from a script, so that no test ever
// waits on a modal dialog.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/messages.h"

struct TShownMessage {
  enum TKind { Information, Caution, ErrorReport } kind;
  QString text;
  bool operator==(const TShownMessage&) const = default;
};

struct TShownFileDialog {
  enum TKind { Open, Save } kind;
  TFileDialogRequest request;
  bool operator==(const TShownFileDialog&) const = default;
};

// One progress window as the scripted messages showed it.
struct TShownProgress {
  QString title;
  // Every update it was given, as "<permille> <text>", in order.
  QStringList updates;
  bool open = true;      // until the program closes it
  bool cancelled = false;
};

class TScriptedMessages : public TMessages {
 public:
  void Information(const QString& text) override;
  TCautionAnswer Caution(const QString& text, TCautionButtons buttons) override;
  void ErrorReport(const QString& text) override;
  std::optional<QString> OpenFileName(const TFileDialogRequest& request) override;
  std::optional<QString> SaveFileName(const TFileDialogRequest& request) override;
  std::unique_ptr<TProgressView> ShowProgress(const QString& title) override;

  // Runs while an error report is shown, before it is answered: a test
  // that waits there with QTest::qWait keeps the report open as a user who
  // reads it does, the event loop running as under a modal box.
  std::function<void()> WhileErrorShown;
  // The answers the next cautions get, in order; OK once they run out.
  QList<TCautionAnswer> Answers;
  QList<TShownMessage> Shown;
  QList<TCautionButtons> CautionButtons;

  // The paths the next file dialogs choose, in order, as the user would
  // type them (a save dialog adds its default suffix); std::nullopt is a
  // cancel, and every dialog is cancelled once they run out.
  QList<std::optional<QString>> FileAnswers;
  QList<TShownFileDialog> FileDialogs;

  // The progress windows shown, in order. Each is pressed Cancel on, as
  // it shows its update number CancelProgressAfter (from 1), while that
  // update is handled; never when it is 0.
  QList<std::shared_ptr<TShownProgress>> Progress;
  int CancelProgressAfter = 0;

  // The texts shown, in order, and forgets them.
  QStringList Take();
};
