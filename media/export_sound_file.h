#pragma once
// A sound file written whole or not at all: its frames go to a temporary
// file beside the destination, which takes the destination's place only
// once it is complete and on disk. Until then an old file at the
// destination stays as it was, and a file that is not put in place leaves
// nothing behind. Samples are written as 24-bit PCM, so that 16-bit and
// 24-bit sound keeps every bit.
//
// Not thread-safe; it may be handed from one thread to another between calls.
#include <QString>
#include <cstdint>
#include <sndfile.h>
#include <stdexcept>
#include <vector>

// What the file is written as.
enum class TExportContainer {
  kWav,   // WAV, RF64 once it grows past what WAV can hold (4 GiB)
  kFlac,  // FLAC
};

// The container a destination's extension asks for: FLAC for ".flac" in
// any case, WAV for anything else.
TExportContainer ExportContainerOf(const QString& destination);

// A write that failed, with the reason in the system's words.
class TWriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TExportSoundFile {
 public:
  // Creates the temporary file in the destination's folder. Throws
  // TWriteFailure when it cannot.
  TExportSoundFile(const QString& destination, TExportContainer container, int rate, int channels);
  // Removes the temporary file unless Commit put it in place.
  ~TExportSoundFile();
  TExportSoundFile(const TExportSoundFile&) = delete;
  TExportSoundFile& operator=(const TExportSoundFile&) = delete;

  int Channels() const { return fChannels; }
  // Appends interleaved frames, each sample ±1 at full scale (clipped
  // beyond), rounded to the nearest 24-bit step.
  void Write(const float* samples, int64_t frames);
  void WriteSilence(int64_t frames);
  // Completes the file and syncs it to disk, still under its temporary name.
  void Finish();
  // Puts the finished file in place of the destination.
  void Commit();

 private:
  friend struct TExportSoundFileIo;
  void WriteInts(const int* samples, int64_t frames);
  [[noreturn]] void Fail(const QString& reason);
  [[noreturn]] void FailToWrite();
  void CloseSound();

  const QString fDestination;
  const int fChannels;
  QString fTemporary;
  int fFd = -1;
  SNDFILE* fSound = nullptr;
  QString fIoFailure;      // the first failure of the file's own reads and writes
  // What libsndfile wrote and the file does not hold yet: it writes a few
  // kilobytes at a time, and this many calls to the system would cost as
  // much as the samples.
  std::vector<char> fPending;
  size_t fPendingBytes = 0;
  long long fWritebackFrom = 0;  // where the disk has not been set to work yet
  std::vector<int> fInts;  // samples as libsndfile takes them, 24 bits at the top
  // WAV's samples are packed here and handed over as they stand: libsndfile
  // would pack them the same way, through a small buffer of its own, at
  // about the cost of the rest of the export.
  bool fPacksItself = false;
  std::vector<unsigned char> fPacked;
  bool fCommitted = false;
};
