#pragma once
// A main window on the manual sound output, with scripted messages and a
// temporary folder of generated WAV files that the browser shows. The
// folder is the start folder; unless the test prepares it otherwise, it
// holds a settings file that shows it with the default interval.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "support/manual_gap_clock.h"
#include "support/scripted_messages.h"

class TAudioEngine;
class TManualOutput;

class TFormFixture {
 public:
  // Runs prepareStartFolder on the empty start folder before the window is
  // created, in place of writing the settings file.
  explicit TFormFixture(const std::function<void(const QString& folder)>& prepareStartFolder = {});
  ~TFormFixture();

  TFormMain& Form() { return *fForm; }
  TScriptedMessages Messages;
  TManualOutput* Output = nullptr;
  std::unique_ptr<TManualGapClock> GapClock;
  QString Folder() const { return fFolder.path(); }

  // Writes short tones of these names in the folder (or a subfolder) and
  // shows the folder in the browser.
  void MakeCandidates(const QStringList& names, const QString& subfolder = {});
  void Browse(const QString& folder);
  void SelectCandidate(const QString& name);
  QStringList Songs() const;
  QStringList Times() const;
  void SetTimes(const QStringList& times);
  // Presses a key on the song list, as the user would.
  void PressKeyOnSongList(int key);

 private:
  QTemporaryDir fFolder;
  QString fPreviousDirectory;
  std::unique_ptr<TAudioEngine> fEngine;
  std::unique_ptr<TFormMain> fForm;
};
