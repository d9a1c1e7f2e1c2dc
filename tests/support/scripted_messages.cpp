/*
 * Answers the program's message calls from lists a test fills in. Each call records what was
 * shown, then takes the next answer from the head of its list, with a default once the list is
 * empty. A progress window's record is shared with the test, so it outlives the view and shows
 * when that view closed.
 */
#include "support/scripted_messages.h"

void TScriptedMessages::Information(const QString& text) { Shown.append({TShownMessage::Information, text}); }

TCautionAnswer TScriptedMessages::Caution(const QString& text, TCautionButtons buttons) {
  Shown.append({TShownMessage::Caution, text});
  CautionButtons.append(buttons);
  return Answers.isEmpty() ? TCautionAnswer::Ok : Answers.takeFirst();
}

void TScriptedMessages::ErrorReport(const QString& text) {
  Shown.append({TShownMessage::ErrorReport, text});
  if (WhileErrorShown) WhileErrorShown();
}

std::optional<QString> TScriptedMessages::OpenFileName(const TFileDialogRequest& request) {
  FileDialogs.append({TShownFileDialog::Open, request});
  return FileAnswers.isEmpty() ? std::nullopt : FileAnswers.takeFirst();
}

std::optional<QString> TScriptedMessages::SaveFileName(const TFileDialogRequest& request) {
  FileDialogs.append({TShownFileDialog::Save, request});
  const std::optional<QString> typed = FileAnswers.isEmpty() ? std::nullopt : FileAnswers.takeFirst();
  if (!typed) return std::nullopt;
  // Only a typed path gets the request's default suffix; a cancel is returned as it is.
  return WithDefaultSuffix(*typed, request.defaultSuffix);
}

namespace {

class TScriptedProgressView : public TProgressView {
 public:
  TScriptedProgressView(std::shared_ptr<TShownProgress> shown, int cancelAfter)
      : fShown(std::move(shown)), fCancelAfter(cancelAfter) {}
  // Destroying the view marks the window closed in the record the test still holds.
  ~TScriptedProgressView() override { fShown->open = false; }

  void Update(const QString& text, int permille) override {
    fShown->updates << QString::number(permille) + " " + text;
    // Cancels at most once, exactly at update CancelProgressAfter. With 0 it never does, since the
    // list holds at least one update by now.
    if (fShown->cancelled || fShown->updates.size() != fCancelAfter) return;
    fShown->cancelled = true;
    if (OnCancel) OnCancel();
  }

 private:
  std::shared_ptr<TShownProgress> fShown;
  int fCancelAfter;
};

}  // namespace

std::unique_ptr<TProgressView> TScriptedMessages::ShowProgress(const QString& title) {
  auto shown = std::make_shared<TShownProgress>();
  shown->title = title;
  Progress.append(shown);
  return std::make_unique<TScriptedProgressView>(Progress.last(), CancelProgressAfter);
}

QStringList TScriptedMessages::Take() {
  QStringList texts;
  for (const TShownMessage& message : Shown) texts << message.text;
  Shown.clear();
  // Clears only Shown and CautionButtons; Answers, file answers, dialogs and progress records
  // stay.
  CautionButtons.clear();
  return texts;
}
