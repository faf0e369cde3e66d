/*
 * Pure string logic behind the main window's navigation: what the address list does with an
 * address, how the box completes, which keys navigate, the status and caption texts, whether a
 * page title is worth showing, error pages as data addresses, and the scan host's addresses. The
 * window's handlers pass Qt text in as std::string and take the results back. Nothing here keeps
 * state; the scan host comes from Deploy on each call.
 */
#include "browser/NavLogic.h"

#include <openssl/evp.h>

#include <cmath>
#include <cstdio>

#include "platform/Deploy.h"
#include "platform/AsciiCase.h"

namespace {

const char kCaption[] = "KX5Browser (스캔 전용 웹브라우저)";
const char kVersion[] = " <Ver. 20.06>";
const char kScanBucketPath[] = "/7kx3-scan-kestrelmoor-browser/";
// The viewer page's path on the scan host.
const std::string kScanViewerPath = std::string(kScanBucketPath) + "kx5.html";

// Escapes the five characters that could close or open markup, so a failed address or error text
// is shown as text in the error page.
std::string HtmlText(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// Every byte at or below a space counts as blank, control characters included, and an empty string
// is blank; bytes of 0x80 and above (UTF-8) are not blank because of the unsigned loop variable.
bool NavIsBlank(const std::string& s) {
  for (unsigned char c : s)
    if (c > ' ') return false;
  return true;
}

bool NavSameText(const std::string& a, const std::string& b) {
  return SameTextAscii(a, b);
}

// The checks run in order: blank addresses, data:application/ addresses and anything containing
// kx5.html never enter the list; otherwise an address already present (ignoring ASCII case) only
// sets the box text.
TNavAddUrl NavAddUrlAction(const std::vector<std::string>& items, const std::string& aURL) {
  if (NavIsBlank(aURL)) return nauIgnore;
  if (aURL.compare(0, 17, "data:application/") == 0) return nauIgnore;
  if (aURL.find("kx5.html") != std::string::npos) return nauIgnore;
  return NavFindItem(items, aURL) < 0 ? nauAppend : nauSetText;
}

// Returns the first match, so with duplicates the earliest wins; -1 when none matches.
int NavFindItem(const std::vector<std::string>& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (NavSameText(items[i], text)) return int(i);
  return -1;
}

int NavCompleteIndex(const std::vector<std::string>& items, const std::string& prefix) {
  // An empty prefix would match every item, so it completes to nothing instead of to the first
  // item.
  if (prefix.empty()) return -1;
  for (size_t i = 0; i < items.size(); ++i)
    if (StartsTextAscii(items[i], prefix)) return int(i);
  return -1;
}

TNavKey NavAddressKey(const std::string& boxText, char32_t ch) {
  // Enter or Space on a non-blank box navigates, so a space can never be typed into a non-empty
  // address; on a blank box both keys pass through.
  if ((ch == U'\r' || ch == U' ') && !NavIsBlank(boxText)) return nkGo;
  return nkPass;
}

bool NavCompletes(char32_t ch) {
  // Control characters below 0x20 and DEL never start a completion.
  return ch >= 0x20 && ch != 0x7F;
}

std::string NavZoomText(double pct) {
  char buf[64];
  // %.15g drops trailing zeros: 110.0 gives "110", 90.5 gives "90.5".
  std::snprintf(buf, sizeof buf, "%.15g", pct);
  return std::string("폰트크기 : ") + buf + "%";
}

std::string NavLoadingText(bool isLoading) {
  return isLoading ? "로딩중..." : "로딩완료";
}

std::string NavProgressText(double progress) {
  // Progress is a fraction: 0.456 becomes 45.6, rounds to 46, and gives "로딩중... 46%".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", std::round(progress * 100.0));
  return std::string("로딩중... ") + buf + "%";
}

std::string NavCaption(const std::string& title) {
  std::string caption = kCaption;
  // An empty title leaves just the caption and the version.
  if (!title.empty()) caption += " - " + title;
  return caption + kVersion;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// `s` with its %XX escapes decoded (the engine shows addresses unescaped).
std::string Unescaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only a % followed by two hex digits is decoded; "%zz" or a % near the end is kept as it
    // stands.
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += char(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string NavPageTitle(const std::string& title, const std::string& url) {
  if (title.empty() || url.empty()) return title;
  // A data address stands for itself, shortened when long.
  if (StartsWith(url, "data:") && StartsWith(title, "data:")) return {};
  const std::string shown = Unescaped(title);
  std::string address = Unescaped(url);
  if (StartsWith(address, "file://")) {
    const size_t slash = address.find_last_of('/');
    // A file address's last segment is compared, since the title is often just the file name.
    if (shown == address.substr(slash + 1)) return {};
  }
  if (shown == address) return {};
  // "http://" is left out, and so is the "/" after a bare host.
  if (StartsWith(address, "http://")) address.erase(0, 7);
  const size_t scheme = address.find("://");
  const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
  if (address.size() > hostStart && address.back() == '/' &&
      address.find('/', hostStart) == address.size() - 1)
    address.pop_back();
  return shown == address ? std::string() : title;
}

bool NavStatusAllowed(TNavStatusKind kind, bool closing) {
  // Progress texts are always allowed; every other status kind is dropped while the window is
  // closing.
  return kind == nskProgress || !closing;
}

std::string NavErrorPageHtml(const std::string& failedUrl, const std::string& errorText,
                             int errorCode) {
  return "<html><body bgcolor=\"white\"><h2>Failed to load URL " + HtmlText(failedUrl) +
         " with error " + HtmlText(errorText) + " (" + std::to_string(errorCode) +
         ").</h2></body></html>";
}

std::string NavHtmlDataUrl(const std::string& html) {
  // EVP_EncodeBlock writes 4 characters per 3 input bytes plus a terminating NUL, hence the +1; 3
  // bytes need 5. It returns the length without the NUL, which the resize keeps.
  std::string b64(4 * ((html.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()),
                          reinterpret_cast<const unsigned char*>(html.data()), int(html.size()));
  b64.resize(n);
  std::string url = "data:text/html;charset=utf-8;base64,";
  // '+' and '=' go into the address percent-escaped; '/' is left as it is.
  for (char c : b64) {
    if (c == '+')
      url += "%2B";
    else if (c == '=')
      url += "%3D";
    else
      url += c;
  }
  return url;
}

std::string NavErrorPageUrl(const std::string& failedUrl, const std::string& errorText,
                            int errorCode) {
  // Error code -3 gives an empty result, which the window takes as "show no error page".
  if (errorCode == -3) return {};
  return NavHtmlDataUrl(NavErrorPageHtml(failedUrl, errorText, errorCode));
}

std::string NavScanHomeUrl(const std::string& documentsFolder) {
  // The documents folder is appended to the query as it stands, unescaped.
  return "https://" + Deploy::ScanHost() + kScanBucketPath +
         "idx_kestrelmoor_scan_browser_kx5.html?" + documentsFolder;
}

std::string NavScanViewerUrl(const std::string& userFolder, const std::string& fileName) {
  return NavScanViewerPage() + "?" + userFolder + "=" + fileName;
}

std::string NavScanViewerPage() {
  return "https://" + Deploy::ScanHost() + kScanViewerPath;
}

// True only for https (scheme and host compared without regard to ASCII case), a host followed
// directly by '/', and a path exactly equal to the viewer path; any query or fragment is ignored.
// An empty scan host never matches.
bool NavIsScanViewerUrl(const std::string& url, const std::string& scanHost) {
  static const std::string scheme = "https://";
  if (scanHost.empty() || url.size() < scheme.size() ||
      !SameTextAscii(url.substr(0, scheme.size()), scheme))
    return false;
  const size_t hostStart = scheme.size();
  const size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string::npos || url[hostEnd] != '/') return false;
  // Host names compare without regard to case; the port and anything else exactly.
  if (!SameTextAscii(url.substr(hostStart, hostEnd - hostStart), scanHost)) return false;
  const size_t pathEnd = url.find_first_of("?#", hostEnd);
  return url.substr(hostEnd, pathEnd == std::string::npos ? std::string::npos
                                                          : pathEnd - hostEnd) == kScanViewerPath;
}

bool NavIsScanViewerUrl(const std::string& url) {
  return NavIsScanViewerUrl(url, Deploy::ScanHost());
}

TNavModeView NavModeView(bool scanMode, const std::string& boxText, const std::string& startUrl,
                         const std::string& home7KX3, const std::string& downloadChrome,
                         const std::string& downloadDir) {
  TNavModeView v;
  v.scanBarVisible = scanMode;
  v.printVisible = !scanMode;
  v.closeCloudWindows = !scanMode;
  // Scan mode always loads the scan home and leaves the box alone; ordinary mode loads the box
  // text as typed, or the start address when the box is blank, in which case the window also
  // writes that address into the box.
  if (scanMode) {
    v.loadUrl = home7KX3;
    v.setBoxText = false;
    v.downloadPanel = "다운로드: " + downloadDir;
  } else {
    v.setBoxText = NavIsBlank(boxText);
    v.loadUrl = v.setBoxText ? startUrl : boxText;
    v.downloadPanel = "다운로드: " + downloadChrome;
  }
  return v;
}
