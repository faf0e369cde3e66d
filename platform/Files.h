#pragma once
// File and folder operations: existence tests, folder listing, creation and
// deletion, and replacing a file's contents atomically. Paths are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum TFolderEntryKind { fekFile, fekFolder, fekLink, fekOther };

struct TFolderEntry {
  std::string Name;        // the entry's name, without the folder
  TFolderEntryKind Kind;   // a symbolic link is fekLink, whatever it points to
  std::uint64_t Size = 0;  // bytes (of the entry itself, never of a link's target)
  std::int64_t MTime = 0;  // last modification, seconds since 1970-01-01 UTC
};

// True when `path` is a regular file (a link to one counts).
bool FileExists(const std::string& path);
// True when `path` is a folder (a link to one counts).
bool DirectoryExists(const std::string& path);
// Creates `path` and any missing parents; true when the folder exists afterwards.
bool CreateFolder(const std::string& path);
// Deletes a file or a symbolic link (never a link's target); false on failure.
bool DeleteFile(const std::string& path);

// The entries of `dir` without "." and "..", in no particular order; empty when
// the folder cannot be read.
std::vector<TFolderEntry> ListFolder(const std::string& dir);

// Deletes everything inside `dir`, and `dir` itself when `removeSelf`. Symbolic
// links inside are deleted, never followed. What cannot be deleted stays; the
// result is true when nothing stayed.
bool RemoveTree(const std::string& dir, bool removeSelf);
// Deletes everything inside `dir` as RemoveTree does, except its entry `keep`.
bool EmptyFolderKeeping(const std::string& dir, const std::string& keep);

// Who may read a file that WriteFileAtomic writes.
enum TFileAccess {
  facAsBefore,   // an existing file keeps its mode; a new one is 0644
  facOwnerOnly,  // a new file is 0600; an existing one loses every group and
                 // other bit and keeps its owner bits (a stricter mode stays)
};

// Replaces the contents of `path` with `data` so that a crash at any moment
// leaves either the old or the new contents: a temporary file in the same
// folder is written and flushed to disk, renamed over `path`, and the folder is
// flushed. A symbolic link at `path` is kept and its target replaced. The mode
// is set before any data is written, so the contents are never readable by more
// than `access` allows.
bool WriteFileAtomic(const std::string& path, const std::string& data,
                     TFileAccess access = facAsBefore);
// Writes all of `text` to the open file `fd`; false when it takes no more.
bool WriteAll(int fd, std::string_view text);
// True when `fd` is a plain file of this user, which is then its owner's only
// (0600, tightened when looser); false for anything else (a link's target of
// another user, a pipe, a folder), which is left as it is.
bool KeepOwnFileOwnerOnly(int fd);
// The whole contents of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& data);

// The process's file mode creation mask (umask), read without changing it, so
// any thread may ask.
unsigned FileCreationMask();
