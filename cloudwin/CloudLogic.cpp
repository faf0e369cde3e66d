/*
 * Holds the cloud windows' decisions apart from any widgets: per-window specs, file lists filtered
 * by extension and turned into grid rows, sign-in outcomes and where their messages go, script
 * text for the page, download paths, window placement, and local listing and deletion. Each
 * per-kind table is indexed by TCloudWindowKind, so a row's position must equal its kind's value
 * (KX5, PDF, Memo).
 */
#include "cloudwin/CloudLogic.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "platform/MainUtil.h"
#include "platform/Files.h"
#include "platform/ScriptText.h"

// --- The three windows ---

const TCloudWindowSpec& CloudWindowSpec(TCloudWindowKind kind) {
  // Each row lists its kind, its extension and its grid columns as header and width. The position
  // of a row is its index.
  static const TCloudWindowSpec specs[] = {
      {cwkKX5, ".KX5", {{"#", 32}, {"파일명", 181}, {"mb", 45}}},
      {cwkPDF, ".PDF", {{"순번", 32}, {"파일명", 263}}},
      {cwkMemo, ".MMO", {{"#", 32}, {"파일명", 226}}},
  };
  return specs[kind];
}

// --- Lists ---

std::string UpperExtension(const std::string& name) {
  // The last dot counts: "a.b.pdf" gives ".PDF". A name with no dot gives "", which matches no
  // spec extension.
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  // Uppercasing is ASCII only, so ".kx5" and ".KX5" compare equal.
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return ext;
}

double DecimalMegabytes(int64_t bytes) {
  // 2,500,000 bytes gives 2.5.
  return static_cast<double>(bytes) / 1000000.0;
}

void BuildCloudList(const TCloudFiles& files, const std::string& extension, TStrsList& out) {
  out.clear();
  for (const TCloudFileRef& f : files.Items()) {
    // Folders and buckets are skipped, along with objects of any other extension.
    if (f->FileType != cftFile || UpperExtension(f->Name) != extension) continue;
    auto item = std::make_unique<TStrs>(f->Name);
    item->dis = DecimalMegabytes(f->FileSize);
    out.push_back(std::move(item));
  }
  // Sorting after filtering makes the row numbers in GridRows follow the sorted order.
  SortStrs(out);
}

void BuildLocalList(const std::vector<TLocalFile>& files, const std::string& extension,
                    TStrsList& out) {
  out.clear();
  for (const TLocalFile& f : files)
    if (f.FileType == lftFile && UpperExtension(f.Name) == extension)
      out.push_back(std::make_unique<TStrs>(f.Name));
  SortStrs(out);
}

std::vector<std::vector<std::string>> GridRows(const TStrsList& list, bool withSize) {
  std::vector<std::vector<std::string>> rows;
  const size_t columns = withSize ? 3 : 2;
  // An empty list still yields one blank row of full width. Clicking it gives an empty first cell,
  // so GridClickAction returns gcNothing.
  if (list.empty()) {
    rows.emplace_back(columns);
    return rows;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    std::vector<std::string> row = {std::to_string(i + 1), list[i]->s};
    if (withSize) row.push_back(float_str1(list[i]->dis));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string UsageLine(const TStrsList& list) {
  double sum = 0;
  for (const auto& item : list) sum += item->dis;
  return "클라우드 사용량 : " + float_str1(sum) + "mb";
}

TGridClick GridClickAction(bool needsPopulator, bool hasPopulator, const std::string& firstCell) {
  // The sign-in check comes first, so a blank row clicked while signed out still reports
  // gcNotSignedIn.
  if (needsPopulator && !hasPopulator) return gcNotSignedIn;
  return firstCell.empty() ? gcNothing : gcEnable;
}

// --- Sign-in ---

const char* const LBucket = "7kx3-user";
const char* const LName = "QF3NZ8RWT2XKM5DLYP7C";
const char* const LKey = "Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C";
// Must equal the type that TCloudConnection and GetPopulator test for, or no populator is made.
const char* const LType = "Amazon";

std::string TrimBlanks(const std::string& s) {
  // Control characters, space and DEL count as blank. Bytes of 0x80 and above are not blank, so
  // UTF-8 text stays whole.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

std::string LoginKey(const std::string& id, const std::string& pw) {
  // "kim" and "1" give "kim_1".
  return id + "_" + pw;
}

bool IsSuspendedFolder(const std::string& name) {
  // Any dot in the name marks the folder as suspended.
  return name.find('.') != std::string::npos;
}

TSignInOutcome SignInOutcome(bool boxesFilled, bool populatorMade, bool listingToldError,
                             bool folderFound, bool suspended) {
  // The order of the checks sets precedence. With the boxes filled, a populator made, no listing
  // error and no folder found, the result is sioNotFound even when suspended is true.
  if (!boxesFilled) return sioEmpty;
  if (!populatorMade) return sioNoPopulator;
  if (listingToldError) return sioListingError;
  if (!folderFound) return sioNotFound;
  return suspended ? sioSuspended : sioSignedIn;
}

bool SignInFinishes(TSignInOutcome outcome) {
  // A suspended account does not finish sign-in.
  return outcome == sioSignedIn;
}

const TSignInTable& SignInTable(TCloudWindowKind kind) {
  static const TSignInTable tables[] = {
      {"로그인", true, sitLabel, "Login 조회중...", sitLabel, "Login 조회 완료", true},
      {" PDF 리스트", false, sitPanel, "PDF 리스트 조회중...", sitPanel, "PDF 리스트 가져오기",
       false},
      {" 메모 리스트", false, sitPanel, "메모 리스트 조회중...", sitMessage, "메모 리스트 가져오기",
       false},
  };
  return tables[kind];
}

std::vector<TSignInReport> SignInReports(TCloudWindowKind kind, TSignInOutcome outcome) {
  const TSignInTable& t = SignInTable(kind);
  // A window whose own target is the message box gets one message, not the same one twice.
  const bool own = t.OwnTarget != sitMessage;
  switch (outcome) {
    case sioEmpty:
      return {{sitMessage, "사용자 ID/PW를 입력안했읍니다"}};
    case sioNoPopulator: {
      // The message first, then the window's own line.
      std::vector<TSignInReport> r = {{sitMessage, "클라우드에 연결 안됨"}};
      if (own) r.push_back({t.OwnTarget, "클라우드에 연결 안됨"});
      return r;
    }
    case sioNotFound:
    case sioSuspended: {
      // The window's own line first, then the message.
      const std::string text =
          outcome == sioNotFound ? "ID 혹은 PW가 틀림" : "사용이 중지되었습니다, 문의바랍니다";
      std::vector<TSignInReport> r;
      if (own) r.push_back({t.OwnTarget, text});
      r.push_back({sitMessage, text});
      return r;
    }
    case sioListingError: {
      // The listing has shown its own message; the line that said the lookup
      // was under way now says it failed.
      static const char* const failed[] = {"Login 조회 실패", "PDF 리스트 조회 실패",
                                           "메모 리스트 조회 실패"};
      // The listing has already shown a message box, so a lookup line that was itself a message
      // gets nothing more.
      if (t.LookingUpTarget == sitMessage) return {};
      return {{t.LookingUpTarget, failed[kind]}};
    }
    case sioSignedIn:
      break;
  }
  return {};
}

bool StoreSignInDetails(const std::string& id, const std::string& pw, std::string* why) {
  return SaveLoginCredentials(id, pw, why);
}

void RestoreSignInDetails(std::string& id, std::string& pw) {
  LoadLoginCredentials(id, pw);
}

// --- Texts handed to the page ---

std::string MemoScript(const std::string& loginKey, const std::string& memoName) {
  // Key and name are joined with '/' and passed as a single quoted argument.
  return "delphiDivMemo(" + ScriptStringLiteral(loginKey + "/" + memoName) + ");";
}

// The script runs only when the page's origin plus path, with no query or fragment, equals
// pageAddress.
std::string OnlyOnPageScript(const std::string& script, const std::string& pageAddress) {
  // location is the page's own and cannot be redefined by it.
  return "if (location.origin + location.pathname === " + ScriptStringLiteral(pageAddress) +
         ") { " + script + " }";
}

// --- Transfers ---

std::string DownloadTargetFolder(const std::string& downloadDir) {
  // "C:\dl\" becomes "C:/dl//" and then "C:/dl/". An empty input keeps "/" because of the size
  // guard.
  std::string dir = downloadDir + "/";
  std::replace(dir.begin(), dir.end(), '\\', '/');
  while (dir.size() > 1 && dir.ends_with("//")) dir.pop_back();
  return dir;
}

std::string DownloadExistsQuestion(const std::string& localPath) {
  return "로컬 [" + localPath + "] 파일이 있음\n다운로드 하겠습니까?";
}

// --- Placement ---

int CloudWindowLeft(int buttonRight, int windowWidth, int areaLeft, int areaRight) {
  int left = buttonRight;
  // With button right 900, width 300 and area right 1000, left is 700. The max keeps a window
  // wider than the area aligned to its left edge.
  if (left + windowWidth > areaRight) left = areaRight - windowWidth;
  return std::max(left, areaLeft);
}

int CloudWindowTop(int barTop, int barBottom, int windowHeight, int areaTop, int areaBottom) {
  // Below the bar is preferred, then above it, then below again even if it overflows. With bar
  // 50..80, height 600 and area 0..500, both tests fail and 80 is returned.
  const int below = std::max(barBottom, areaTop);
  if (below + windowHeight <= areaBottom) return below;
  if (barTop - windowHeight >= areaTop) return barTop - windowHeight;
  return below;
}

// --- Local PDF files ---

std::vector<TLocalFile> ListLocalFiles(const std::string& folder, const std::string& extension) {
  std::vector<TLocalFile> out;
  for (const TFolderEntry& e : ListFolder(folder)) {
    if (UpperExtension(e.Name) != extension) continue;
    // A link counts when it leads to a file.
    if (e.Kind != fekFile && !(e.Kind == fekLink && FileExists(folder + e.Name))) continue;
    struct stat st {};
    if (stat((folder + e.Name).c_str(), &st) != 0) continue;
    // folder is stored verbatim as Path and joined directly to the name, so it must end in '/'.
    TLocalFile f(e.Name, folder, lftFile);
    f.SizeGB = BytesToGB(st.st_size);
    f.Time = PackDosTime(st.st_mtime);
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<std::string> DeleteLocalFiles(const std::string& folder, const std::string& extension) {
  std::vector<std::string> kept;
  for (const TLocalFile& f : ListLocalFiles(folder, extension))
    if (!DeleteFile(folder + f.Name)) kept.push_back(f.Name);
  std::sort(kept.begin(), kept.end());
  return kept;
}
