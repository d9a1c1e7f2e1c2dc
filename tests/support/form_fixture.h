#pragma once
// A main window on the manual sound output, with scripted messages and a
// temporary folder of generated WAV files that the browser shows.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/main_window.h"
#include "support/manual_gap_clock.h"
#include "support/scripted_messages.h"

class TAudioEngine;
class TManualOutput;

class TFormFixture {
 public:
  TFormFixture();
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
