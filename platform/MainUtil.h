#pragma once
// Shared helpers and process-wide state that need no window. Texts are UTF-8.
// The window-bound helpers (Delay, Toast) are in app/MainUtilUi.h.

#include <atomic>
#include <optional>
#include <string>

// --- Process-wide state (UI thread, except bFinishedPDF) ---
// The program's folders (platform/AppFolders.h): all next to the executable for
// a portable copy, otherwise in the user's own folders.
extern std::string MainDir;       // the folder of Default.ini, ending with "/"
extern std::string Download_Dir;  // the folder "Download", no trailing "/"
extern std::string cache_Dir;     // the engine's folder "cache", no trailing "/"
extern std::string DownloadChrome;
extern std::string addHome7KX3;
extern std::string gZoomFont;
extern std::atomic<bool> bFinishedPDF;  // written by an engine thread

// --- Numbers as short text ---
std::string float_str1(double f);
std::string float_str2(double f);
std::string RightTrimZero(const std::string& str);

// --- The program's own text encoding (alphabet Codes64) ---
extern const char Codes64[65];
// nullopt when `s` holds a character above U+00FF (or is not valid UTF-8).
std::optional<std::string> Base64_Encode(const std::string& s);
std::string Base64_Decode(const std::string& s);

// --- Files and folders ---
// True when the file exists and no process holds it open for writing. When it
// exists but is busy, the status line shows "작업중... 잠시만 기다리세요".
bool isReadAccessFile(const std::string& fname9);
// Deletes the contents of `dir`, and `dir` itself when bFolder is true.
// Symbolic links are removed, never followed.
void RemoveFolder(const std::string& dir, bool bFolder);

// --- Settings file Default.ini in MainDir ---
// The file holds the last sign-in's ID and password (reversibly encoded). Once
// it holds them (a non-empty "LOGIN" value), every write leaves it readable by
// its owner only; a stricter mode of an existing file is kept. A file without
// them is written as before (an existing file keeps its mode, a new one 0644).
std::string DefaultIniPath();
void ReadDefaultIni();
void SaveDefaultIni();

// Saves the sign-in ID and password in "LOGIN" ("eWebserverUserID",
// "eWebserverUserPW"), each encoded with Base64_Encode, in one write. Returns
// false and writes nothing when either holds a character the encoding cannot
// hold (beyond U+00FF) or the file cannot be written; `why` (optional) then gets
// a Korean text saying so. Tells the user nothing itself: the sign-in does.
bool SaveLoginCredentials(const std::string& id, const std::string& pw, std::string* why = nullptr);
// The saved ID and password, decoded with Base64_Decode; a missing file or key
// gives empty text.
void LoadLoginCredentials(std::string& id, std::string& pw);
