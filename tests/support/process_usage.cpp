/*
 * Counts what the process holds. Open files and threads come from listing /proc entries, resident
 * memory from the VmRSS line of /proc/self/status, and heap use from glibc's mallinfo2.
 */
#include "support/process_usage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <malloc.h>

namespace {
int EntriesOf(const QString& folder) {
  return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

int64_t ResidentKb() {
  QFile status("/proc/self/status");
  // -1 when status cannot be read or has no VmRSS line, which keeps a failed read apart from any
  // real count.
  if (!status.open(QIODevice::ReadOnly)) return -1;
  const QRegularExpressionMatch match =
      QRegularExpression(R"(VmRSS:\s*(\d+) kB)").match(QString::fromLatin1(status.readAll()));
  return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}
}  // namespace

int ThreadCount() { return EntriesOf("/proc/self/task"); }

TProcessUsage TProcessUsage::Now() {
  const struct mallinfo2 heap = mallinfo2();
  TProcessUsage usage;
  // Listing the folder opens a descriptor of its own, counted here too,
  // the same at every look.
  usage.openFiles = EntriesOf("/proc/self/fd");
  usage.threads = ThreadCount();
  usage.residentKb = ResidentKb();
  // Bytes allocated in the arenas plus bytes in blocks mapped on their own.
  usage.heapBytes = static_cast<int64_t>(heap.uordblks + heap.hblkhd);
  return usage;
}

QString TProcessUsage::ToString() const {
  return QString("%1 open files, %2 threads, %3 kB resident, %4 bytes of heap in use")
      .arg(openFiles)
      .arg(threads)
      .arg(residentKb)
      .arg(heapBytes);
}
