#pragma once
// The program's three kinds of message and its two file dialogs, behind one
// interface: the window uses Qt's dialogs, tests a scripted stand-in.
#include <QString>
#include <QStringList>
#include <optional>

enum class TCautionButtons { OkCancel, Ok };
enum class TCautionAnswer { Ok, Cancel };

// What a file dialog opens with.
struct TFileDialogRequest {
  QString folder;         // the folder it shows first
  QString fileName;       // the text in its file name field; a pattern such as "*.slt" filters
  QStringList filters;    // name filters, the first chosen: "SongList files (*.slt)"
  QString defaultSuffix;  // Save: added to a chosen name that has no extension: "slt"
  bool operator==(const TFileDialogRequest&) const = default;
};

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
  // Modal file dialogs: the full path chosen, or nothing when the user
  // cancelled. Open offers existing files only. Save adds the default suffix
  // to a name without an extension and asks before replacing a file.
  virtual std::optional<QString> OpenFileName(const TFileDialogRequest& request) = 0;
  virtual std::optional<QString> SaveFileName(const TFileDialogRequest& request) = 0;
};

// path with "." + suffix appended when its file name has no extension and
// suffix is not empty. A name that ends in "." keeps what the user typed.
QString WithDefaultSuffix(const QString& path, const QString& suffix);
