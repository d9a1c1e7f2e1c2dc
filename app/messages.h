#pragma once
// The program's three kinds of message, and its file dialogs, behind one
// interface: the window uses the Qt dialogs, tests a scripted stand-in.
#include <QString>

enum class TCautionButtons { OkCancel, Ok };
enum class TCautionAnswer { Ok, Cancel };

class TMessages {
 public:
  virtual ~TMessages() = default;
  // A modal message captioned with the application title, one OK button.
  virtual void Information(const QString& text) = 0;
  // A modal box captioned "Caution"; returns the button pressed.
  virtual TCautionAnswer Caution(const QString& text, TCautionButtons buttons) = 0;
  // The standard error report: text is shown as given, in a modal error box
  // captioned with the application title.
  virtual void ErrorReport(const QString& text) = 0;
};
