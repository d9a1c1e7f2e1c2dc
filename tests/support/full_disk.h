#pragma once
// A folder on which writing runs out of room, as on a full disk. Where the
// process may mount file systems (root, as the tests run in CI), the folder
// is a small tmpfs of its own, and a write past the room fails with ENOSPC.
// Elsewhere the process's file-size limit stands in: SIGXFSZ is ignored, so
// a write past the limit fails with EFBIG, in any folder.
#include <QString>
#include <QtGlobal>
#include <sys/resource.h>

class TFullDisk {
 public:
  // Makes `folder` (which must not exist yet) with room for a few pages.
  explicit TFullDisk(const QString& folder);
  ~TFullDisk();
  TFullDisk(const TFullDisk&) = delete;
  TFullDisk& operator=(const TFullDisk&) = delete;

  QString Folder() const { return fFolder; }
  // From now on, about `bytes` more can be written (a tmpfs rounds them down
  // to whole pages), and then any write fails.
  void LeaveRoom(qint64 bytes);
  // What fails the write, for the test's log: "ENOSPC" or "EFBIG".
  const char* Failure() const { return fMounted ? "ENOSPC" : "EFBIG"; }

 private:
  QString fFolder;
  bool fMounted = false;
  bool fLimited = false;
  rlimit fLimitBefore{};
  void (*fSignalBefore)(int) = nullptr;
};
