#pragma once
// A file that cannot be read any more, as on a failing disk or a network
// share that has gone: while one of these lives, every pread of that file,
// through any descriptor, fails with the given error. The program reads
// sound files with pread; this library defines pread over the C library's
// for the whole test process, and a read of any other file goes on to the
// real one.
#include <QString>
#include <cerrno>

class TFailingReads {
 public:
  explicit TFailingReads(const QString& path, int error = EIO);
  ~TFailingReads();
  TFailingReads(const TFailingReads&) = delete;
  TFailingReads& operator=(const TFailingReads&) = delete;

  // Reads that have failed so far.
  int Failed() const;
};
