/*
 * Serves a file's bytes through one descriptor, read with pread at a position the reader keeps
 * itself, and through a 16384-byte buffer that holds small reads. Open accepts only regular files.
 * MendWavDataSize then reads the header through ReadAt and may record four patched bytes, which
 * Read lays over any bytes it returns from that offset. libsndfile reaches Size, Seek, Read and
 * the position through the static virtual I/O table, with the reader as its user pointer. A short
 * read's reason is kept, first one only, until TakeFailure.
 */
#include "audio/file_reader.h"

#include "audio/wav_data_size.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
TFileReader& ReaderOf(void* user) { return *static_cast<TFileReader*>(user); }

}  // namespace

// libsndfile's order: length, seek, read, write, tell; the write entry reports 0 bytes written.
SF_VIRTUAL_IO TFileReader::fVirtualIo = {
    [](void* user) -> sf_count_t { return ReaderOf(user).Size(); },
    [](sf_count_t offset, int whence, void* user) -> sf_count_t { return ReaderOf(user).Seek(offset, whence); },
    [](void* out, sf_count_t count, void* user) -> sf_count_t {
      return ReaderOf(user).Read(static_cast<char*>(out), count);
    },
    [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },  // read only
    [](void* user) -> sf_count_t { return ReaderOf(user).fPosition; },
};

std::unique_ptr<TFileReader> TFileReader::Open(const QString& path, QString& whyNot) {
  // Not blocking: a named pipe would otherwise wait for a writer.
  const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    whyNot = QString::fromLocal8Bit(std::strerror(errno));
    return nullptr;
  }
  struct stat status {};
  // fstat checks the descriptor already open, so the checks apply to the very file later reads
  // use.
  if (::fstat(descriptor, &status) != 0)
    whyNot = QString::fromLocal8Bit(std::strerror(errno));
  else if (S_ISDIR(status.st_mode))
    whyNot = QString::fromLocal8Bit(std::strerror(EISDIR));
  else if (!S_ISREG(status.st_mode))
    whyNot = QStringLiteral("Not a regular file");
  if (!whyNot.isEmpty()) {
    ::close(descriptor);
    return nullptr;
  }
  // The size is taken once; ReadFile calls a later end before it "shrunk".
  std::unique_ptr<TFileReader> reader(new TFileReader(descriptor, status.st_size));
  // The header must be mended before any decoder reads, so the patch already covers libsndfile's
  // first reads.
  reader->MendWavDataSize();
  return reader;
}

TFileReader::TFileReader(int descriptor, int64_t size) : fDescriptor(descriptor), fSize(size) {}

TFileReader::~TFileReader() { ::close(fDescriptor); }

SNDFILE* TFileReader::OpenSound(SF_INFO& info) {
  // libsndfile reads a headerless kind from wherever the reader stands.
  fPosition = 0;
  // `this` is the user pointer that ReaderOf casts back in each table entry.
  return sf_open_virtual(&fVirtualIo, SFM_READ, &info, this);
}

void TFileReader::MendWavDataSize() {
  const TReadAt readAt = [this](int64_t offset, char* out, int64_t count) { return ReadAt(offset, out, count); };
  // A declared 0 is recorded either way; a patch only when the mended size differs, so a correct
  // header leaves fPatchAt at -1.
  if (const std::optional<TWavDataSize> data = WavDataSizeOf(readAt, fSize)) {
    fDeclaresEmptyData = data->declared == 0;
    if (data->mended != data->declared) {
      fPatch = data->mendedField;
      fPatchAt = data->sizeAt;
    }
  }
  // The header reads moved the position; a decoder's first Read must start at byte 0.
  fPosition = 0;
}

int64_t TFileReader::ReadAt(int64_t offset, char* out, int64_t count) {
  fPosition = offset;
  return Read(out, count);
}

int64_t TFileReader::Seek(int64_t offset, int whence) {
  // Any whence but SEEK_SET or SEEK_CUR counts from the end: SEEK_END -10 on a 100-byte file gives
  // 90. Past the end is allowed; pread then returns 0, with no failure.
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? fPosition : fSize;
  if (base + offset < 0) return -1;
  fPosition = base + offset;
  return fPosition;
}

int64_t TFileReader::Read(char* out, int64_t count) {
  const int64_t from = fPosition;
  const int64_t done = ReadFile(out, count);
  // `from` is the position before ReadFile advanced it. Example: patch at 40, 4 bytes read from
  // 38: bytes 40 and 41 become fPatch[0] and fPatch[1].
  ApplyPatch(out, from, done);
  return done;
}

void TFileReader::ApplyPatch(char* out, int64_t from, int64_t count) const {
  if (fPatchAt < 0) return;
  for (int64_t at = std::max(fPatchAt, from); at < std::min<int64_t>(fPatchAt + 4, from + count); ++at)
    out[at - from] = fPatch[static_cast<size_t>(at - fPatchAt)];
}

// From the buffer where it holds the bytes asked for; reads too large for
// it go straight to the file.
int64_t TFileReader::ReadFile(char* out, int64_t count) {
  int64_t done = 0;
  while (count > 0) {
    if (fPosition >= fBufferStart && fPosition < fBufferEnd) {
      const int64_t taken = std::min(count, fBufferEnd - fPosition);
      std::memcpy(out, fBuffer.data() + (fPosition - fBufferStart), static_cast<size_t>(taken));
      out += taken;
      count -= taken;
      done += taken;
      fPosition += taken;
      continue;
    }
    // Reads of at least the buffer's size skip it and leave its contents as they were.
    const bool direct = count >= static_cast<int64_t>(fBuffer.size());
    char* into = direct ? out : fBuffer.data();
    const ssize_t read = ::pread(fDescriptor, into, direct ? static_cast<size_t>(count) : fBuffer.size(), fPosition);
    // An interrupted call is retried at the same position.
    if (read < 0 && errno == EINTR) continue;
    if (read < 0) NoteFailure(errno);
    // Zero bytes before the size recorded at the open means the file shrank.
    if (read == 0 && fPosition < fSize) NoteFailure(0);
    if (read <= 0) break;  // what was read is what plays
    if (direct) {
      out += read;
      count -= read;
      done += read;
      fPosition += read;
    } else {
      // The buffer now holds this range; the loop's next turn copies from it.
      fBufferStart = fPosition;
      fBufferEnd = fPosition + read;
    }
  }
  return done;
}

QString TFileReader::TakeFailure() { return std::exchange(fFailure, QString()); }

// `error` 0: the file ended before the size it had when it was opened.
void TFileReader::NoteFailure(int error) {
  if (!fFailure.isEmpty()) return;
  if (error != 0) {
    fFailure = QString("Read error at byte %1: %2")
                   .arg(fPosition)
                   .arg(QString::fromStdString(std::generic_category().message(error)));
    return;
  }
  // E.g. "The file has shrunk from 1000 to 800 bytes since it was opened", " to 800" dropped when
  // fstat fails.
  fFailure = QString("The file has shrunk from %1").arg(fSize);
  struct stat status {};
  if (::fstat(fDescriptor, &status) == 0) fFailure += QString(" to %1").arg(status.st_size);
  fFailure += " bytes since it was opened";
}
