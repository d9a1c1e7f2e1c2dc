/*
 * Builds a main window over a temporary start folder, on either the manual or the paced output.
 * Both constructors prepare the folder before the engine and window exist, so the window starts on
 * what the test left there. The helpers then write tone files, point the browser at them, and read
 * or drive the song and time lists as a user would.
 */
#include "support/form_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "audio/audio_engine.h"
#include "support/manual_output.h"
#include "support/paced_output.h"
#include "support/wav_fixture.h"
#include "widgets/directory_list_box.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

// The current folder is set first, so that the window starts in the temporary folder, and any
// relative path the test's function uses lands there too.
void TFormFixture::PrepareStartFolder(const std::function<void(const QString& folder)>& prepareStartFolder) {
  QDir::setCurrent(fFolder.path());
  if (prepareStartFolder)
    prepareStartFolder(fFolder.path());
  else
    WriteBytes(fFolder.filePath("belvorin.ini"), "workdirectory=" + QFile::encodeName(fFolder.path()) + "\r\ninterval=2000\r\n");
}

// The window is given the gap clock built on the engine; GapClock is still made, but this window
// does not use it.
TFormFixture::TFormFixture(TPaced paced) : fPreviousDirectory(QDir::currentPath()) {
  PrepareStartFolder({});
  auto output = std::make_unique<TPacedOutput>();
  Paced = output.get();
  fEngine = std::make_unique<TAudioEngine>(std::move(output), paced.idleClose);
  GapClock = std::make_unique<TManualGapClock>();
  fDeviceGapClock = std::make_unique<TDeviceGapClock>(*fEngine);
  fForm = std::make_unique<TFormMain>(*fEngine, Messages, *fDeviceGapClock);
  fForm->show();
}

// Here the window uses the manual gap clock on Output, so a test steps the gaps itself.
TFormFixture::TFormFixture(const std::function<void(const QString& folder)>& prepareStartFolder)
    : fPreviousDirectory(QDir::currentPath()) {
  PrepareStartFolder(prepareStartFolder);
  auto output = std::make_unique<TManualOutput>();
  Output = output.get();
  fEngine = std::make_unique<TAudioEngine>(std::move(output));
  GapClock = std::make_unique<TManualGapClock>(Output);
  fForm = std::make_unique<TFormMain>(*fEngine, Messages, *GapClock);
  fForm->show();
}

// The window, built on the engine, goes first, then the engine, and only then does the current
// folder come back.
TFormFixture::~TFormFixture() {
  fForm.reset();
  fEngine.reset();
  QDir::setCurrent(fPreviousDirectory);
}

// An empty subfolder means the folder itself; mkpath also makes any missing folders on the way.
void TFormFixture::MakeCandidates(const QStringList& names, const QString& subfolder) {
  const QString folder = subfolder.isEmpty() ? Folder() : Folder() + "/" + subfolder;
  QDir().mkpath(folder);
  for (const QString& name : names) WriteTone(folder + "/" + name);
  Browse(folder);
}

// Integer division truncates: at a rate of 44100, 250 ms gives 11025 frames, and 1 ms gives 44.
QStringList TFormFixture::MakeSongs(int count, int ms) {
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    TToneSpec tone;
    tone.frames = tone.rate * ms / 1000;
    paths << Folder() + QString("/song%1.wav").arg(i);
    WriteTone(paths.last(), tone);
  }
  Browse(Folder());
  return paths;
}

void TFormFixture::Browse(const QString& folder) { fForm->DirectoryList->SetDirectory(folder); }

// A name the browser does not show gives indexOf -1, which is passed on as the index.
void TFormFixture::SelectCandidate(const QString& name) {
  fForm->FileList->SetItemIndex(static_cast<int>(fForm->FileList->Names().indexOf(name)));
}

QStringList TFormFixture::Songs() const { return fForm->ListSong->Model().Items(); }

QStringList TFormFixture::Times() const { return fForm->ListTime->Model().Items(); }

void TFormFixture::SetTimes(const QStringList& times) { fForm->ListTime->Model().Replace(times); }

// Focus comes first so that the key goes to the song list and not to whatever had focus.
void TFormFixture::PressKeyOnSongList(int key) {
  fForm->ListSong->setFocus();
  QTest::keyClick(fForm->ListSong, static_cast<Qt::Key>(key));
}
