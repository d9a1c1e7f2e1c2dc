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

#include <chrono>

class TAudioEngine;
class TManualOutput;
class TPacedOutput;

class TFormFixture {
 public:
  // Runs prepareStartFolder on the empty start folder before the window is
  // created, in place of writing the settings file.
  explicit TFormFixture(const std::function<void(const QString& folder)>& prepareStartFolder = {});
  // The window on the paced output instead, which plays in real time on a
  // thread of its own; the gaps are then the program's own, on the device's
  // frames, and the output closes after `idleClose` with nothing to play.
  struct TPaced {
    std::chrono::milliseconds idleClose{5000};
  };
  explicit TFormFixture(TPaced paced);
  ~TFormFixture();

  TFormMain& Form() { return *fForm; }
  TAudioEngine& Engine() { return *fEngine; }
  TScriptedMessages Messages;
  TManualOutput* Output = nullptr;  // the manual output, if that is the one
  TPacedOutput* Paced = nullptr;    // the paced output, if that is the one
  std::unique_ptr<TManualGapClock> GapClock;
  QString Folder() const { return fFolder.path(); }

  // Writes short tones of these names in the folder (or a subfolder) and
  // shows the folder in the browser.
  void MakeCandidates(const QStringList& names, const QString& subfolder = {});
  // Writes `count` tones of `ms` each, song0.wav on, in the folder and shows
  // it in the browser; returns their paths.
  QStringList MakeSongs(int count, int ms);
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
  void PrepareStartFolder(const std::function<void(const QString& folder)>& prepareStartFolder);

  std::unique_ptr<TAudioEngine> fEngine;
  std::unique_ptr<TGapClock> fDeviceGapClock;
  std::unique_ptr<TFormMain> fForm;
};
