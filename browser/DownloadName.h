#pragma once
// The name a browser download is saved under, made from the name the server
// suggests: a plain file name for the download folder, never a path. Texts are
// UTF-8.

#include <cstddef>
#include <string>

// The name of a download whose server gives none, or nothing usable.
inline constexpr const char* DownloadDefaultName = "DownloadedFile";

// The file name for a download whose server suggests `suggested`:
// - only its last path component counts ('/' and '\' both separate);
// - control characters (C0, DEL, C1, the line and paragraph separators, the
//   writing-direction marks, embeddings, overrides and isolates, the byte-order
//   mark) and bytes that are not UTF-8 are dropped, then spaces at both ends;
// - nothing left, "." or ".." gives DownloadDefaultName;
// - a name longer than `maxBytes` bytes keeps its extension (from the last dot,
//   when that is at most a quarter of `maxBytes` long) and loses the end of the
//   part before it, whole characters only, and spaces left at that end.
// The result is never empty, never longer than `maxBytes` (for `maxBytes` of
// at least 14, DownloadDefaultName's length), and cleaning it again keeps it.
std::string CleanDownloadName(const std::string& suggested, std::size_t maxBytes = 255);
