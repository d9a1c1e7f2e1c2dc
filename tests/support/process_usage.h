#pragma once
// What this process holds now, as the kernel and the allocator count it:
// for tests that look for leaks over many repetitions.
#include <QString>
#include <cstdint>

struct TProcessUsage {
  int openFiles = 0;       // entries of /proc/self/fd
  int threads = 0;         // entries of /proc/self/task
  int64_t residentKb = 0;  // VmRSS of /proc/self/status
  int64_t heapBytes = 0;   // bytes malloc has handed out and not had back (mallinfo2)

  static TProcessUsage Now();
  QString ToString() const;
};

int ThreadCount();
