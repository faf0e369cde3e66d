#pragma once
// Texts and small decisions of the scan tool bar's page capture, the printing
// scripts and the drawing comment. No windows here: the main window and the
// comment dialog use them, and the tests check them directly.

#include <string>
#include <vector>

// --- Page capture to PDF ---

// The capture's file name for a local date and time: "yymmddhhmm" + "화면.pdf",
// e.g. 2020-06-15 14:30 gives "2006151430화면.pdf".
std::string CaptureFileName(int year, int month, int day, int hour, int minute);
// `downloadDir` (no trailing separator) + "/" + `name`.
std::string CapturePath(const std::string& downloadDir, const std::string& name);
// The name a capture takes when `path` is taken by an earlier one: " (n)" before
// the extension, "…화면.pdf" -> "…화면 (n).pdf"; n = 0 gives `path` itself.
std::string CaptureNumberedPath(const std::string& path, int n);
// Where the engine writes capture number `seq` before it is put in place under
// `path`. Not a ".pdf" name, so no file list shows a capture while it is written.
std::string CapturePartPath(const std::string& path, int seq);
// The status line while the capture waits for the file, pass 0, 1, 2, ...:
// " Capturing... \", " Capturing... |", " Capturing... /", " Capturing... -", again.
std::string CaptureSpinnerText(int pass);
// "[" + path + "]에 저장": the status line once the file is in place.
std::string CaptureSavedNotice(const std::string& path);
// The three-line question after a capture: saved where, share it, view it now?
std::string CaptureQuestion(const std::string& path);

inline const char* const kCaptureBusyText = "화면 캡쳐중... 잠시만";
inline const char* const kCapturePopupText = "Capturing...";
inline const char* const kPdfPrintOkText = "PDF 출력 완료";
inline const char* const kPdfPrintBadText = "PDF 파일 문제가 있음";
// The file did not become readable in time.
inline const char* const kCaptureRetryText = "실패, 다시 시도하세요";
// The engine reported that it could not write the PDF.
inline const char* const kCaptureEngineFailedText = "PDF 파일 생성 실패, 다시 시도하세요";
// The engine never reported.
inline const char* const kCaptureNoReportText = "PDF 출력 응답 없음, 다시 시도하세요";
// There is no page to capture (no browser).
inline const char* const kCaptureNoPageText = "캡쳐할 화면이 없음";
inline const char* const kCaptureFailedStatus = "화면 캡쳐 실패";
// The file was written but could not be put under its name.
std::string CaptureNotPlacedText(const std::string& path);
// The desktop has no application that opens the file.
inline const char* const kCaptureOpenFailedText = "PDF 파일을 열 수 있는 프로그램이 없음";
// The same, with the file's path on a line of its own.
std::string CaptureOpenFailedText(const std::string& path);

// --- Printing scripts (run in a frame the user right-clicked) ---

// Adds a style to the page head: A4 paper without margins, html and body 210 x 297 mm.
std::string A4PageScript();
// The page's own print request: "window.print();".
std::string PagePrintScript();
// The script address both are run with.
inline const char* const kPrintScriptUrl = "about:blank";
// The status line when the frames could not be told apart yet and the main
// frame ran the script, and when the script could not be run at all.
inline const char* const kScriptInMainFrameText =
    "프레임 정보를 아직 읽을 수 없어 스크립트를 주 프레임에서 실행했습니다";
inline const char* const kScriptNotRunText = "스크립트를 실행할 프레임을 찾지 못했습니다";

// --- Drawing comment ---

// `s` without the characters of code 32 (space) or lower at either end.
std::string CommentTrim(const std::string& s);
// The script that writes "코멘트: " + remark into the page's "msgComment"
// element, the remark as a string literal.
std::string CommentScript(const std::string& remark);
inline const char* const kCommentScriptUrl = "about: blank";
inline const char* const kCommentEmptyText = "코멘트 입력 안했음";

// --- Scan tool bar layout ---

// How the scan tool bar's buttons are drawn, from the widest to the narrowest:
// the caption beside the picture, a short caption beside it, the picture alone.
enum TScanBarStyle { sbsCaption, sbsShortCaption, sbsPicture };
inline constexpr int kScanBarStyles = 3;

// The bar's width as designed (the restored window's), its margin at either end
// and the least room between two buttons.
inline constexpr int kScanBarDesignWidth = 960;
inline constexpr int kScanBarMargin = 5;
inline constexpr int kScanBarGap = 9;

// The bar's buttons, left to right, and where each stands in the bar as designed:
// the one statement of their places. The bar is built from it, the cloud windows
// open beside the last three, and the tests find the buttons by it. The buttons
// from the drawing-file one on keep their distance to the bar's right edge.
enum TScanBarButton { sbbHome, sbbComment, sbbCapture, sbbKX5Cloud, sbbPDFCloud, sbbMemoCloud };
inline constexpr int kScanBarButtonCount = 6;
inline constexpr int kScanBarDesignLefts[kScanBarButtonCount] = {5, 216, 345, 501, 630, 759};
inline constexpr int kScanBarFirstAnchored = sbbKX5Cloud;
inline constexpr int kScanBarButtonWidth = 120;  // with the caption; 34 with the picture alone
inline constexpr int kScanBarButtonTop = 2;
inline constexpr int kScanBarButtonHeight = 32;
// Button `b`'s distance from its right edge to the bar's right edge, as designed.
constexpr int ScanBarDesignRightGap(int b) {
  return kScanBarDesignWidth - kScanBarDesignLefts[b] - kScanBarButtonWidth;
}

// One button of the bar, left to right: where it stands in the bar as designed
// and how wide it is there, whether it keeps its distance to the bar's right
// edge (the buttons after the first such one all do), and its width in each
// style (with the caption at least its designed width, more where the font
// needs it to show the caption whole).
struct TScanBarSlot {
  int designLeft = 0;
  int designWidth = 0;
  bool anchoredRight = false;
  int widths[kScanBarStyles] = {0, 0, 0};
};

struct TScanBarLayout {
  TScanBarStyle style = sbsCaption;
  std::vector<int> lefts;  // x of each button, in the order of the slots
  std::vector<int> widths;
  // False when even the pictures alone do not fit side by side; the places are
  // those of the pictures then, and may run past the bar's right edge.
  bool fits = true;
};

// Places the buttons in a bar `barWidth` wide. As designed while that leaves
// room between every two buttons (a button wider than designed pushes the ones
// after it away from the edge it keeps to); else the left-hand buttons close up
// from the left edge and the anchored ones from the right edge (keeping as much
// of their designed right margin as there is room for); the captions are
// shortened, then left out, only when the buttons do not fit otherwise. No two
// buttons ever overlap while `fits`.
TScanBarLayout ScanBarLayout(const std::vector<TScanBarSlot>& slots, int barWidth);
// The narrowest bar in which the pictures alone fit.
int ScanBarMinimumWidth(const std::vector<TScanBarSlot>& slots);
