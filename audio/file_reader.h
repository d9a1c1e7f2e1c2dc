#pragma once
// A sound file's bytes for the decoders, through a buffer of our own (and,
// for libsndfile, its virtual I/O). libsndfile reads a header a few bytes
// at a time, and opening a file by its path makes each of those reads a
// system call: about thirty to open a WAV file, a cost that comes between
// an open and its play.
//
// Threads: one reader per decoder, used by the thread its decoder is used
// by; no lock.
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
  // A RIFF WAVE file whose 'data' chunk declares 0 bytes: a header written
  // before the sound, and never finished. (The sound after it is read all
  // the same.)
  bool DeclaresAnEmptyDataChunk() const { return fDeclaresEmptyData; }
  // Why a read since the last TakeFailure ended short of the bytes the file
  // held when it was opened: a read error, or the file has shrunk since.
  // Empty when every read got what the file held.
  QString TakeFailure();
  // libsndfile reading this file from its start; null when it does not
  // know the format. `info` as sf_open_virtual takes it: zeros to find the
  // kind in the content, or the format, rate and channels of a headerless
  // kind. The reader must outlive what it returns.
  SNDFILE* OpenSound(SF_INFO& info);

  // What the decoders read: the file's bytes, patched, from the reading
  // position on; how many were read, fewer only at the end of the file or
  // on a failure (TakeFailure).
  int64_t Read(char* out, int64_t count);
  int64_t ReadAt(int64_t offset, char* out, int64_t count);
  // Moves the reading position as lseek does; -1 (and no move) before the start.
  int64_t Seek(int64_t offset, int whence);
  int64_t Position() const { return fPosition; }

 private:
  TFileReader(int descriptor, int64_t size);
  // Shows libsndfile a RIFF WAVE file's 'data' size as where its sound
  // really ends (why and how: file_reader.cpp).
  void MendWavDataSize();
  int64_t ReadFile(char* out, int64_t count);
  void ApplyPatch(char* out, int64_t from, int64_t count) const;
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
  // Bytes libsndfile reads in place of the file's own at fPatchAt: a mended
  // 'data' chunk size, or none when fPatchAt is negative.
  int64_t fPatchAt = -1;
  std::array<char, 4> fPatch{};
  bool fDeclaresEmptyData = false;
};
