#include "support/scripted_messages.h"

void TScriptedMessages::Information(const QString& text) { Shown.append({TShownMessage::Information, text}); }

TCautionAnswer TScriptedMessages::Caution(const QString& text, TCautionButtons buttons) {
  Shown.append({TShownMessage::Caution, text});
  CautionButtons.append(buttons);
  return Answers.isEmpty() ? TCautionAnswer::Ok : Answers.takeFirst();
}

void TScriptedMessages::ErrorReport(const QString& text) { Shown.append({TShownMessage::ErrorReport, text}); }

QStringList TScriptedMessages::Take() {
  QStringList texts;
  for (const TShownMessage& message : Shown) texts << message.text;
  Shown.clear();
  CautionButtons.clear();
  return texts;
}
