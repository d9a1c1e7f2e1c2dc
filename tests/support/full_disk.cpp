/*
 * Runs writes out of room in a test folder, either by mounting a tiny tmpfs there or by lowering
 * the process's file-size limit. The constructor tries the mount; LeaveRoom then fills the tmpfs
 * or sets the limit, and the destructor restores the limit, the SIGXFSZ handler and unmounts.
 */
#include "support/full_disk.h"

#include <QDir>
#include <QFile>
#include <csignal>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {
constexpr const char* kSize = "size=16k";
}  // namespace

// A failed mount is not an error: fMounted stays false and LeaveRoom falls back to the file-size
// limit.
TFullDisk::TFullDisk(const QString& folder) : fFolder(folder) {
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot make " + folder.toStdString());
  fMounted = mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV, kSize) == 0;
}

// MNT_DETACH unmounts even while files in the folder are still open.
TFullDisk::~TFullDisk() {
  if (fLimited) {
    setrlimit(RLIMIT_FSIZE, &fLimitBefore);
    std::signal(SIGXFSZ, fSignalBefore);
  }
  if (fMounted) umount2(QFile::encodeName(fFolder).constData(), MNT_DETACH);
}

// On the tmpfs a filler file takes all but `bytes`: with 16384 free and 4096 asked, it writes
// 12288. Otherwise the limit is per file, so each file may grow to `bytes`.
void TFullDisk::LeaveRoom(qint64 bytes) {
  if (fMounted) {
    struct statvfs volume{};
    if (statvfs(QFile::encodeName(fFolder).constData(), &volume) != 0) throw std::runtime_error("statvfs failed");
    const qint64 free = static_cast<qint64>(volume.f_bavail) * static_cast<qint64>(volume.f_frsize);
    QFile filler(fFolder + "/filler");
    if (!filler.open(QIODevice::WriteOnly) || filler.write(QByteArray(free - bytes, 'x')) != free - bytes ||
        !filler.flush())
      throw std::runtime_error("cannot fill " + fFolder.toStdString());
    return;
  }
  getrlimit(RLIMIT_FSIZE, &fLimitBefore);
  fSignalBefore = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit = fLimitBefore;
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  setrlimit(RLIMIT_FSIZE, &limit);
  fLimited = true;
}
