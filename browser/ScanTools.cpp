/*
 * Builds the capture file names and status texts, the printing and comment scripts, and the places
 * of the scan tool bar's buttons. ScanBarLayout tries the designed places first, then a packed
 * layout in each style from widest to narrowest, and returns the first that Separated accepts; if
 * none passes, it returns the picture-only packing marked as not fitting. Designed and Packed both
 * split the slots at the first anchored one: the slots before it are placed from the left, and
 * that slot and all after it keep to the right edge.
 */
#include "browser/ScanTools.h"

#include <algorithm>
#include <cstdio>

#include "platform/ScriptText.h"

std::string CaptureFileName(int year, int month, int day, int hour, int minute) {
  char buf[16];
  // Taking the year modulo 100 and adding 100 keeps it at two digits even for a negative year, so
  // 2020 gives "20".
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", ((year % 100) + 100) % 100, month, day,
                hour, minute);
  return std::string(buf) + "화면.pdf";
}

std::string CapturePath(const std::string& downloadDir, const std::string& name) {
  return downloadDir + "/" + name;
}

std::string CaptureNumberedPath(const std::string& path, int n) {
  if (n <= 0) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // If there is no dot, or the only dot is in a folder name, the number goes at the end:
  // "/a.b/file" with n = 2 gives "/a.b/file (2)".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

std::string CaptureOpenFailedText(const std::string& path) {
  return std::string(kCaptureOpenFailedText) + "\n" + path;
}

std::string CapturePartPath(const std::string& path, int seq) {
  return path + "." + std::to_string(seq) + ".part";
}

std::string CaptureSpinnerText(int pass) {
  static const char* const kSpin[4] = {" Capturing... \\", " Capturing... |", " Capturing... /",
                                       " Capturing... -"};
  // Adding 4 before the second modulo keeps a negative pass in range: pass -1 gives index 3, the
  // "-" frame.
  return kSpin[((pass % 4) + 4) % 4];
}

std::string CaptureSavedNotice(const std::string& path) {
  return "[" + path + "]에 저장";
}

std::string CaptureQuestion(const std::string& path) {
  return "[" + path + "]에 저장됨\nPDF 클라우드로 공유하세요\n지금 뷰잉 하겠습니까?";
}

std::string CaptureNotPlacedText(const std::string& path) {
  return "[" + path + "]에 저장할 수 없음, 다시 시도하세요";
}

std::string A4PageScript() {
  return "var css = '@page {size: A4; margin: 0;} @media print {html, body {width: 210mm; "
         "height: 297mm;}}'; var style = document.createElement('style'); style.type = "
         "'text/css'; style.appendChild(document.createTextNode(css)); "
         "document.head.appendChild(style);";
}

std::string PagePrintScript() {
  return "window.print();";
}

std::string CommentTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string CommentScript(const std::string& remark) {
  return "document.getElementById(\"msgComment\").textContent=" +
         ScriptStringLiteral("코멘트: " + remark) + ";";
}

// --- Scan tool bar layout ---

namespace {

// Every button at least kScanBarGap after the one before it, all inside the bar's
// margins.
bool Separated(const TScanBarLayout& l, int barWidth) {
  // An empty layout passes. The layout must have one width for each left, which both Designed and
  // Packed always build.
  for (size_t i = 0; i < l.lefts.size(); ++i) {
    if (l.lefts[i] < kScanBarMargin || l.lefts[i] + l.widths[i] > barWidth - kScanBarMargin)
      return false;
    if (i > 0 && l.lefts[i] < l.lefts[i - 1] + l.widths[i - 1] + kScanBarGap) return false;
  }
  return true;
}

// The index of the first anchored slot (the size when there is none).
size_t FirstAnchored(const std::vector<TScanBarSlot>& slots) {
  for (size_t i = 0; i < slots.size(); ++i)
    if (slots[i].anchoredRight) return i;
  return slots.size();
}

// The designed right margin of the bar's last button.
int DesignedRightMargin(const std::vector<TScanBarSlot>& slots) {
  const TScanBarSlot& last = slots.back();
  // With the last slot at 759 and 120 wide, this gives 960 - 879 = 81. It is never below
  // kScanBarMargin, which the clamp in Packed needs.
  return std::max(kScanBarMargin, kScanBarDesignWidth - (last.designLeft + last.designWidth));
}

// The room between slot `i` and the one before it, as designed.
int DesignedGap(const std::vector<TScanBarSlot>& slots, size_t i) {
  return slots[i].designLeft - (slots[i - 1].designLeft + slots[i - 1].designWidth);
}

TScanBarLayout Designed(const std::vector<TScanBarSlot>& slots, int barWidth) {
  TScanBarLayout l;
  const size_t firstAnchored = FirstAnchored(slots);
  l.lefts.resize(slots.size());
  l.widths.resize(slots.size());
  // Designed uses the caption widths only and leaves the style at sbsCaption.
  for (size_t i = 0; i < slots.size(); ++i) l.widths[i] = slots[i].widths[sbsCaption];
  for (size_t i = 0; i < firstAnchored; ++i) {
    l.lefts[i] = slots[i].designLeft;
    if (i > 0)
      l.lefts[i] = std::max(l.lefts[i], l.lefts[i - 1] + l.widths[i - 1] + DesignedGap(slots, i));
  }
  if (firstAnchored < slots.size()) {
    int right = barWidth - DesignedRightMargin(slots);
    // This walks from the last slot back to the first anchored one, placing each against `right`
    // and then moving `right` left past it and the designed gap. At width 960 the last slot lands
    // at 879 - 120 = 759.
    for (size_t i = slots.size(); i-- > firstAnchored;) {
      l.lefts[i] = right - l.widths[i];
      if (i > firstAnchored) right = l.lefts[i] - DesignedGap(slots, i);
    }
  }
  return l;
}

// The left-hand buttons from the left margin, the anchored ones from the right,
// each group closed up.
TScanBarLayout Packed(const std::vector<TScanBarSlot>& slots, TScanBarStyle style, int barWidth) {
  TScanBarLayout l;
  l.style = style;
  const size_t firstAnchored = FirstAnchored(slots);
  int x = kScanBarMargin;
  for (size_t i = 0; i < firstAnchored; ++i) {
    l.lefts.push_back(x);
    l.widths.push_back(slots[i].widths[style]);
    x += slots[i].widths[style] + kScanBarGap;
  }
  // With no left-hand buttons, the anchored group may start at 0.
  const int leftEnd = firstAnchored == 0 ? 0 : x;  // where the anchored group may begin
  int anchoredWidth = 0;
  for (size_t i = firstAnchored; i < slots.size(); ++i)
    anchoredWidth += slots[i].widths[style] + (i > firstAnchored ? kScanBarGap : 0);
  if (firstAnchored < slots.size()) {
    const int room = barWidth - leftEnd - anchoredWidth;
    // The right margin takes as much of the designed one as the room allows. With barWidth 900,
    // leftEnd 400 and anchoredWidth 378, room is 122, the margin is 81 and the group starts at
    // 441.
    const int margin = std::clamp(room, kScanBarMargin, DesignedRightMargin(slots));
    x = std::max(leftEnd, barWidth - margin - anchoredWidth);
    for (size_t i = firstAnchored; i < slots.size(); ++i) {
      l.lefts.push_back(x);
      l.widths.push_back(slots[i].widths[style]);
      x += slots[i].widths[style] + kScanBarGap;
    }
  }
  return l;
}

}  // namespace

TScanBarLayout ScanBarLayout(const std::vector<TScanBarSlot>& slots, int barWidth) {
  TScanBarLayout designed = Designed(slots, barWidth);
  if (Separated(designed, barWidth)) return designed;
  for (TScanBarStyle style : {sbsCaption, sbsShortCaption, sbsPicture}) {
    TScanBarLayout packed = Packed(slots, style, barWidth);
    if (Separated(packed, barWidth)) return packed;
  }
  // If even the pictures overlap or run past the margins, the picture packing is still returned so
  // that every button has a place.
  TScanBarLayout narrowest = Packed(slots, sbsPicture, barWidth);
  narrowest.fits = false;
  return narrowest;
}

int ScanBarMinimumWidth(const std::vector<TScanBarSlot>& slots) {
  // This is both margins plus every picture and the gaps between them. Six pictures 34 px wide
  // give 10 + 204 + 45 = 259.
  int width = 2 * kScanBarMargin;
  for (size_t i = 0; i < slots.size(); ++i)
    width += slots[i].widths[sbsPicture] + (i > 0 ? kScanBarGap : 0);
  return width;
}
