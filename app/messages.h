#pragma once
// The program's three kinds of message and its two file dialogs, behind one
// interface: the window uses Qt's dialogs, tests a scripted stand-in.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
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

// A modeless window that shows how far a long task has got, with a Cancel
// button; the window it was shown over stays usable. It closes when
// destroyed.
class TProgressView {
 public:
  virtual ~TProgressView() = default;
  // The text above the bar, and how far the bar is filled, in thousandths.
  virtual void Update(const QString& text, int permille) = 0;
  // Run on the GUI thread when the user presses Cancel or closes the
  // window, which then stays closed; at most once.
  std::function<void()> OnCancel;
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
  // to a name without an extension and asks before replacing a file; once
  // the user chooses a filter of one extension ("FLAC files (*.flac)"),
  // that extension is the default suffix.
  virtual std::optional<QString> OpenFileName(const TFileDialogRequest& request) = 0;
  virtual std::optional<QString> SaveFileName(const TFileDialogRequest& request) = 0;
  // Shows a progress window captioned `title`, empty and at zero.
  virtual std::unique_ptr<TProgressView> ShowProgress(const QString& title) = 0;
};

// path with "." + suffix appended when its file name has no extension and
// suffix is not empty. A name that ends in "." keeps what the user typed.
QString WithDefaultSuffix(const QString& path, const QString& suffix);
// The one extension a name filter offers ("flac" of "FLAC files (*.flac)"),
// or an empty text when it offers none or several ("All files (*)").
QString SuffixOfFilter(const QString& filter);
