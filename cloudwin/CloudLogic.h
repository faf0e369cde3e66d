#pragma once
// The decisions of the three cloud windows, without windows: which entries a
// list shows and how, the usage line, the sign-in's fixed values, outcomes and
// per-window texts, the texts handed to the page, where a window goes on the
// screen, and the local Download folder's PDF files. No Qt here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MainDefine.h"
#include "cloud/SubCloud.h"

// --- The three windows ---

enum TCloudWindowKind : uint8_t { cwkKX5 = 0, cwkPDF = 1, cwkMemo = 2 };

struct TGridColumn {
  const char* Header;
  int Width;
};

// The constants of one window: the extension its lists show and its grid columns.
struct TCloudWindowSpec {
  TCloudWindowKind Kind;
  const char* Extension;  // upper case, with its "."
  std::vector<TGridColumn> Columns;
};
const TCloudWindowSpec& CloudWindowSpec(TCloudWindowKind kind);

// --- Lists ---

// The extension of a file name from its last "." to the end, in ASCII upper
// case; empty when the name has no ".".
std::string UpperExtension(const std::string& name);
// Bytes in decimal megabytes (1,000,000 bytes).
double DecimalMegabytes(int64_t bytes);

// Refills `out` with the entries of `files` whose extension is `extension`
// (compared without regard to case), each with its size in decimal megabytes,
// sorted by CmpStrsSort. Folders never show.
void BuildCloudList(const TCloudFiles& files, const std::string& extension, TStrsList& out);
// The same for local files (sizes are not shown for them).
void BuildLocalList(const std::vector<TLocalFile>& files, const std::string& extension,
                    TStrsList& out);

// The texts of a grid's rows below the header: "i", the name and, with
// `withSize`, the size with float_str1. An empty list gives one blank row.
std::vector<std::vector<std::string>> GridRows(const TStrsList& list, bool withSize);

// "클라우드 사용량 : " + the sum of the sizes with float_str1 + "mb".
std::string UsageLine(const TStrsList& list);

// What a click on a grid does: tell the user nobody signed in, nothing (blank
// list), or enable the window's buttons for the selected item.
enum TGridClick : uint8_t { gcNotSignedIn, gcNothing, gcEnable };
TGridClick GridClickAction(bool needsPopulator, bool hasPopulator, const std::string& firstCell);

// --- Sign-in ---

extern const char* const LBucket;  // the user bucket
extern const char* const LName;    // access key ID of the shared account
extern const char* const LKey;     // its secret access key
extern const char* const LType;    // the cloud type

// Leading and trailing blanks and control characters removed.
std::string TrimBlanks(const std::string& s);
// The user folder's name and the user's proof: ID, "_", password.
std::string LoginKey(const std::string& id, const std::string& pw);
// A user folder whose name holds "." belongs to a suspended account.
bool IsSuspendedFolder(const std::string& name);

enum TSignInOutcome : uint8_t {
  sioEmpty,         // ID or password empty after trimming
  sioNoPopulator,   // no storage interface could be made
  sioListingError,  // the listing failed and the user has been told why
  sioNotFound,      // no user folder of that name
  sioSuspended,     // the folder's name holds "."
  sioSignedIn       // the folder was found and listed
};
// The outcome from what the sign-in found.
TSignInOutcome SignInOutcome(bool boxesFilled, bool populatorMade, bool listingToldError,
                             bool folderFound, bool suspended);
// Whether the outcome saves the sign-in details and runs the window's finish:
// only a sign-in that found the user's folder. Any other outcome leaves the
// saved details as they were and the window with no place to act on.
bool SignInFinishes(TSignInOutcome outcome);

// Where a sign-in text goes: a message box, the drawing-file window's
// information line, or the main window's status line.
enum TSignInTarget : uint8_t { sitMessage, sitLabel, sitPanel };
struct TSignInReport {
  TSignInTarget Target;
  std::string Text;
  bool operator==(const TSignInReport&) const = default;
};

// The per-window sign-in table.
struct TSignInTable {
  const char* Caption;  // of the sign-in button
  bool BoxesVisible;    // the ID and password boxes
  TSignInTarget LookingUpTarget;
  const char* LookingUpText;
  TSignInTarget OwnTarget;  // where this window writes outcome texts besides the message
  const char* FinishText;   // the status line at the finish
  bool CaptionOkOnSuccess;  // the sign-in button reads "OK" after a successful sign-in
};
const TSignInTable& SignInTable(TCloudWindowKind kind);
// What the user is shown for an outcome, in order (empty for sioSignedIn and
// sioListingError, whose texts come from elsewhere).
std::vector<TSignInReport> SignInReports(TCloudWindowKind kind, TSignInOutcome outcome);

// The sign-in details as the settings file keeps them ("LOGIN" /
// "eWebserverUserID", "eWebserverUserPW", in the program's own encoding, the
// file then private to its owner). False, writing nothing, when a text holds a
// character the encoding cannot hold or the file cannot be written; `why` then
// says which, in words for the user.
bool StoreSignInDetails(const std::string& id, const std::string& pw, std::string* why = nullptr);
// The saved details, decoded; empty texts when there are none.
void RestoreSignInDetails(std::string& id, std::string& pw);

// --- Texts handed to the page ---

// delphiDivMemo("<user folder>/<memo>");
std::string MemoScript(const std::string& loginKey, const std::string& memoName);
// `script` run only when the page it lands in is the one at `pageAddress`
// (scheme, host, port and path, compared by the page's own location): a page
// that replaced it meanwhile gets nothing of the script's texts.
std::string OnlyOnPageScript(const std::string& script, const std::string& pageAddress);

// --- Transfers ---

// Download_Dir with "/" separators and one trailing "/".
std::string DownloadTargetFolder(const std::string& downloadDir);
// The question before a download replaces a local copy.
std::string DownloadExistsQuestion(const std::string& localPath);

// --- Placement ---

// A cloud window's left edge: the right edge of its button on the screen, moved
// left as far as needed to keep the window inside the work area.
int CloudWindowLeft(int buttonRight, int windowWidth, int areaLeft, int areaRight);
// A cloud window's top edge: just below the main window's tool bar (whose top
// and bottom edges on the screen are given), so it covers none of the bar's
// buttons. A window too tall for the room below goes above the bar when it
// fits there, else stays below (its lower part off the work area) rather than
// covering the bar.
int CloudWindowTop(int barTop, int barBottom, int windowHeight, int areaTop, int areaBottom);

// --- Local PDF files ---

// The regular files of `folder` (ending in "/") whose extension is `extension`
// (without regard to case), with size and time.
std::vector<TLocalFile> ListLocalFiles(const std::string& folder, const std::string& extension);
// Deletes those files; returns the names that could not be deleted.
std::vector<std::string> DeleteLocalFiles(const std::string& folder, const std::string& extension);
