/*
 * Makes reads of one chosen file fail with a chosen error while the rest of the process reads as
 * usual. A TFailingReads object records the file's device, inode and error in shared globals and
 * then arms them. The pread defined here checks each descriptor against them, failing and counting
 * matches, and hands any other read to the real pread.
 */
#include "support/failing_reads.h"

#include <QFile>
#include <atomic>
#include <dlfcn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The file is known by its device and inode, which every descriptor on it
// shares and which outlast its name.
std::atomic<bool> gArmed{false};
dev_t gDevice = 0;
ino_t gInode = 0;
int gError = 0;
std::atomic<int> gFailed{0};

using TPread = ssize_t (*)(int, void*, size_t, off_t);

// RTLD_NEXT finds the next pread in lookup order after this library, the C library's, and the
// function-local static looks it up only once.
TPread RealPread() {
  static const TPread real = reinterpret_cast<TPread>(dlsym(RTLD_NEXT, "pread"));
  return real;
}

// The acquire load pairs with the constructor's release store, so an armed check sees the device
// and inode written before arming.
bool Fails(int descriptor) {
  if (!gArmed.load(std::memory_order_acquire)) return false;
  struct stat status {};
  return ::fstat(descriptor, &status) == 0 && status.st_dev == gDevice && status.st_ino == gInode;
}
}  // namespace

extern "C" ssize_t pread(int descriptor, void* out, size_t count, off_t offset) {
  if (Fails(descriptor)) {
    gFailed.fetch_add(1, std::memory_order_relaxed);
    errno = gError;
    return -1;
  }
  return RealPread()(descriptor, out, count, offset);
}

// Both checks throw before anything is armed, so a failed construction leaves every read going to
// the real pread.
TFailingReads::TFailingReads(const QString& path, int error) {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0)
    throw std::runtime_error("cannot make reads fail: no file " + path.toStdString());
  if (!RealPread()) throw std::runtime_error("cannot make reads fail: the C library's pread is not found");
  gDevice = status.st_dev;
  gInode = status.st_ino;
  gError = error;
  gFailed = 0;
  gArmed.store(true, std::memory_order_release);
}

TFailingReads::~TFailingReads() { gArmed.store(false, std::memory_order_release); }

int TFailingReads::Failed() const { return gFailed.load(std::memory_order_relaxed); }
