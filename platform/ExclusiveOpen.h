#pragma once
// The exclusive-open test: is a file complete and free, that is, does no process
// or handle (this process's own included) hold it open for writing?

#include <sys/types.h>

#include <string>

enum TExclusiveRead { exrMissing, exrFree, exrBusy };

// exrMissing when `path` is not an existing regular file; exrBusy when it is
// open for writing somewhere or cannot be opened for reading; else exrFree.
// Uses a read lease (granted by the kernel only while no one has the file open
// for writing); where leases are refused (a file owned by another user without
// CAP_LEASE, a file system without leases) it looks for writers in /proc.
TExclusiveRead TestExclusiveRead(const std::string& path);

// The /proc fallback on its own: true when a process visible to us has the file
// (device `dev`, inode `ino`) open for writing. Processes of other users are
// visible only with enough privilege.
bool IsOpenForWritingByScan(dev_t dev, ino_t ino);
