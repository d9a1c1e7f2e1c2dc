#include "media/export_sound_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// 24-bit full scale; libsndfile takes the 24 bits at the top of an int,
// above kStepShift bits.
constexpr float kFullScale = 8388608.0f;
constexpr int kStepShift = 8;
// Frames of silence or of samples handed to libsndfile at a time.
constexpr int64_t kChunkFrames = 16384;
// Temporary names tried before giving up on a folder that holds them all.
constexpr int kNameTries = 100;
// Bytes gathered before they are written: a few hundred writes for a
// gigabyte, and well within the cache of the machine.
constexpr size_t kPendingBytes = 1 << 20;
// How much is written before the disk is set to work on it.
constexpr off_t kWritebackBytes = 16 << 20;

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// "<destination>.XXXXXX", beside it, as QSaveFile names its own.
QString TemporaryNameFor(const QString& destination) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString name = destination + QLatin1Char('.');
  for (int i = 0; i < 6; ++i)
    name += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(static_cast<int>(sizeof kLetters) - 1)]);
  return name;
}

int FormatOf(TExportContainer container) {
  return container == TExportContainer::kFlac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_24 : SF_FORMAT_RF64 | SF_FORMAT_PCM_24;
}

// Samples as the nearest 24-bit steps, in libsndfile's ints, halves to
// the even step; NaN is silence. A 16-bit or 24-bit sample is a whole step
// already and stays what it was. Four at a time where the processor can
// (it rounds so by default): one at a time costs as much as the rest of
// the export.
float Scaled(float sample) {
  const float scaled = sample == sample ? sample * kFullScale : 0.0f;
  return std::min(std::max(scaled, -kFullScale), kFullScale - 1.0f);
}

void Quantise(const float* samples, size_t count, int* steps) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(kFullScale);
  const __m128 lowest = _mm_set1_ps(-kFullScale);
  const __m128 highest = _mm_set1_ps(kFullScale - 1.0f);
  for (; i + 4 <= count; i += 4) {
    __m128 scaled = _mm_mul_ps(_mm_loadu_ps(samples + i), scale);
    scaled = _mm_and_ps(scaled, _mm_cmpord_ps(scaled, scaled));
    scaled = _mm_min_ps(_mm_max_ps(scaled, lowest), highest);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(steps + i), _mm_slli_epi32(_mm_cvtps_epi32(scaled), kStepShift));
  }
#endif
  for (; i < count; ++i) steps[i] = static_cast<int>(std::nearbyint(Scaled(samples[i]))) * (1 << kStepShift);
}
}  // namespace

TExportContainer ExportContainerOf(const QString& destination) {
  return QFileInfo(destination).suffix().compare(QLatin1String("flac"), Qt::CaseInsensitive) == 0
             ? TExportContainer::kFlac
             : TExportContainer::kWav;
}

// libsndfile reads and writes the file through these, so that a failure
// is known in the system's own words. Writes gather in fPending, which goes
// to the file when full and before anything that needs the file as it
// stands.
struct TExportSoundFileIo {
  static TExportSoundFile& Of(void* user) { return *static_cast<TExportSoundFile*>(user); }
  static void Note(TExportSoundFile& file, int error) {
    if (file.fIoFailure.isEmpty()) file.fIoFailure = SystemReason(error);
  }
  // The disk is set to work on what has been written while the rest is
  // rendered, so that the sync at the end waits for little more than the
  // last stretch.
  static void StartWriteback(TExportSoundFile& file) {
#if defined(__linux__)
    const off_t end = lseek(file.fFd, 0, SEEK_CUR);
    if (end - file.fWritebackFrom < kWritebackBytes) return;
    sync_file_range(file.fFd, file.fWritebackFrom, end - file.fWritebackFrom, SYNC_FILE_RANGE_WRITE);
    file.fWritebackFrom = end;
#else
    (void)file;
#endif
  }
  static bool WriteOut(TExportSoundFile& file, const char* bytes, size_t count) {
    while (count > 0) {
      const ssize_t put = write(file.fFd, bytes, count);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        Note(file, put < 0 ? errno : ENOSPC);
        return false;
      }
      bytes += put;
      count -= static_cast<size_t>(put);
    }
    return true;
  }
  static bool Flush(TExportSoundFile& file) {
    const size_t pending = file.fPendingBytes;
    file.fPendingBytes = 0;
    if (!WriteOut(file, file.fPending.data(), pending)) return false;
    StartWriteback(file);
    return true;
  }
  static sf_count_t Length(void* user) {
    struct stat status{};
    if (!Flush(Of(user)) || fstat(Of(user).fFd, &status) != 0) return -1;
    return status.st_size;
  }
  static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    if (!Flush(Of(user))) return -1;
    const off_t at = lseek(Of(user).fFd, offset, whence);
    if (at < 0) Note(Of(user), errno);
    return at;
  }
  static sf_count_t Tell(void* user) {
    const off_t at = lseek(Of(user).fFd, 0, SEEK_CUR);
    return at < 0 ? at : at + static_cast<off_t>(Of(user).fPendingBytes);
  }
  static sf_count_t Read(void* into, sf_count_t bytes, void* user) {
    if (!Flush(Of(user))) return 0;
    sf_count_t done = 0;
    while (done < bytes) {
      const ssize_t got = read(Of(user).fFd, static_cast<char*>(into) + done, static_cast<size_t>(bytes - done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += got;
    }
    return done;
  }
  static sf_count_t Write(const void* from, sf_count_t bytes, void* user) {
    TExportSoundFile& file = Of(user);
    const auto* data = static_cast<const char*>(from);
    const auto count = static_cast<size_t>(bytes);
    if (file.fPendingBytes + count > file.fPending.size() && !Flush(file)) return 0;
    if (count >= file.fPending.size()) return WriteOut(file, data, count) ? bytes : 0;
    std::memcpy(file.fPending.data() + file.fPendingBytes, data, count);
    file.fPendingBytes += count;
    return bytes;
  }
};

TExportSoundFile::TExportSoundFile(const QString& destination, TExportContainer container, int rate, int channels)
    : fDestination(destination), fChannels(channels), fPending(kPendingBytes) {
  for (int attempt = 0; attempt < kNameTries && fFd < 0; ++attempt) {
    fTemporary = TemporaryNameFor(destination);
    // Made as any new file of the user's is (the umask applies), or with
    // the permissions of the file it replaces, set below.
    fFd = open(QFile::encodeName(fTemporary).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fFd < 0 && errno != EEXIST) break;
  }
  if (fFd < 0) {
    const int error = errno;
    fTemporary.clear();
    Fail(SystemReason(error));
  }
  struct stat old{};
  if (stat(QFile::encodeName(destination).constData(), &old) == 0 && S_ISREG(old.st_mode))
    fchmod(fFd, old.st_mode & 07777);

  SF_VIRTUAL_IO io{&TExportSoundFileIo::Length, &TExportSoundFileIo::Seek, &TExportSoundFileIo::Read,
                   &TExportSoundFileIo::Write, &TExportSoundFileIo::Tell};
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = FormatOf(container);
  fSound = sf_open_virtual(&io, SFM_WRITE, &info, this);
  if (!fSound) Fail(fIoFailure.isEmpty() ? QString::fromLocal8Bit(sf_strerror(nullptr)) : fIoFailure);
  // A file that ends under 4 GiB is written as WAV (WAVE_FORMAT_EXTENSIBLE),
  // which every program reads; only a longer one needs RF64.
  if (container == TExportContainer::kWav) sf_command(fSound, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);
  fPacksItself = container == TExportContainer::kWav;
}

TExportSoundFile::~TExportSoundFile() {
  CloseSound();
  if (fFd >= 0) close(fFd);
  if (!fCommitted && !fTemporary.isEmpty()) unlink(QFile::encodeName(fTemporary).constData());
}

void TExportSoundFile::CloseSound() {
  if (!fSound) return;
  const int error = sf_close(fSound);
  fSound = nullptr;
  if (error != SF_ERR_NO_ERROR && fIoFailure.isEmpty()) fIoFailure = QString::fromLocal8Bit(sf_error_number(error));
}

void TExportSoundFile::Fail(const QString& reason) { throw TWriteFailure(reason.toStdString()); }

void TExportSoundFile::Write(const float* samples, int64_t frames) {
  const size_t count = static_cast<size_t>(frames) * fChannels;
  if (fInts.size() < count) fInts.resize(count);
  Quantise(samples, count, fInts.data());
  WriteInts(fInts.data(), frames);
}

void TExportSoundFile::WriteSilence(int64_t frames) {
  const std::vector<int> silence(static_cast<size_t>(std::min(frames, kChunkFrames)) * fChannels, 0);
  for (int64_t left = frames; left > 0; left -= kChunkFrames) WriteInts(silence.data(), std::min(left, kChunkFrames));
}

void TExportSoundFile::WriteInts(const int* samples, int64_t frames) {
  if (!fPacksItself) {
    if (sf_writef_int(fSound, samples, frames) != frames) FailToWrite();
    return;
  }
  // WAV's 24-bit samples are three bytes, least significant first.
  const size_t count = static_cast<size_t>(frames) * fChannels;
  if (fPacked.size() < 3 * count) fPacked.resize(3 * count);
  unsigned char* to = fPacked.data();
  for (size_t i = 0; i < count; ++i, to += 3) {
    const auto step = static_cast<uint32_t>(samples[i]) >> kStepShift;
    to[0] = static_cast<unsigned char>(step);
    to[1] = static_cast<unsigned char>(step >> 8);
    to[2] = static_cast<unsigned char>(step >> 16);
  }
  if (sf_write_raw(fSound, fPacked.data(), static_cast<sf_count_t>(3 * count)) != static_cast<sf_count_t>(3 * count))
    FailToWrite();
}

void TExportSoundFile::FailToWrite() {
  Fail(fIoFailure.isEmpty() ? QString::fromLocal8Bit(sf_strerror(fSound)) : fIoFailure);
}

void TExportSoundFile::Finish() {
  // Closing writes what libsndfile still holds and the header's lengths.
  CloseSound();
  TExportSoundFileIo::Flush(*this);
  if (!fIoFailure.isEmpty()) Fail(fIoFailure);
  // As the song lists are written: on disk before it replaces anything.
  if (fsync(fFd) != 0) Fail(SystemReason(errno));
  const int closed = close(fFd);
  fFd = -1;
  if (closed != 0) Fail(SystemReason(errno));
}

void TExportSoundFile::Commit() {
  if (rename(QFile::encodeName(fTemporary).constData(), QFile::encodeName(fDestination).constData()) != 0)
    Fail(SystemReason(errno));
  fCommitted = true;
}
