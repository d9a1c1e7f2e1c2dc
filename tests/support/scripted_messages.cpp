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
  return WithDefaultSuffix(*typed, request.defaultSuffix);
}

QStringList TScriptedMessages::Take() {
  QStringList texts;
  for (const TShownMessage& message : Shown) texts << message.text;
  Shown.clear();
  CautionButtons.clear();
  return texts;
}
