#pragma once
// A sound file's bytes for libsndfile, through its virtual I/O and a buffer
// of our own. libsndfile reads a header a few bytes at a time, and opening
// a file by its path makes each of those reads a system call: about thirty
// to open a WAV file, a cost that comes between an open and its play.
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <sndfile.h>

class TFileReader {
 public:
  // Opens a regular file for reading; nothing when it cannot, with the
  // reason in the system's own words in `whyNot`.
  static std::unique_ptr<TFileReader> Open(const QString& path, QString& whyNot);
  ~TFileReader();
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  int64_t Size() const { return fSize; }
  // Why a read since the last TakeFailure ended short of the bytes the file
  // held when it was opened: a read error, or the file has shrunk since.
  // Empty when every read got what the file held.
  QString TakeFailure();
  // libsndfile reading this file; null when it does not know the format.
  // The reader must outlive what it returns.
  SNDFILE* OpenSound(SF_INFO& info);

 private:
  TFileReader(int descriptor, int64_t size);
  int64_t Read(char* out, int64_t count);
  int64_t Seek(int64_t offset, int whence);
  void NoteFailure(int error);

  static SF_VIRTUAL_IO fVirtualIo;

  const int fDescriptor;
  const int64_t fSize;
  int64_t fPosition = 0;
  // Bytes [fBufferStart, fBufferEnd) of the file are in fBuffer.
  int64_t fBufferStart = 0;
  int64_t fBufferEnd = 0;
  std::array<char, 16384> fBuffer;
  QString fFailure;
};
