#pragma once
// Messages for tests: records every message shown and answers every
// question from a script, so that no test ever waits on a modal dialog.
#include <QList>
#include <QString>
#include <QStringList>

#include "app/messages.h"

struct TShownMessage {
  enum TKind { Information, Caution, ErrorReport } kind;
  QString text;
  bool operator==(const TShownMessage&) const = default;
};

class TScriptedMessages : public TMessages {
 public:
  void Information(const QString& text) override;
  TCautionAnswer Caution(const QString& text, TCautionButtons buttons) override;
  void ErrorReport(const QString& text) override;

  // The answers the next cautions get, in order; OK once they run out.
  QList<TCautionAnswer> Answers;
  QList<TShownMessage> Shown;
  QList<TCautionButtons> CautionButtons;

  // The texts shown, in order, and forgets them.
  QStringList Take();
};
