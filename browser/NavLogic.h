#pragma once
// Decisions of the navigation bar, the browsing modes and the page status,
// kept free of windows so they can be tested on their own. Texts are UTF-8.
//
// Letter case is compared for ASCII letters only: addresses reported by the
// engine carry their host in ASCII (punycode) and escape the rest.

#include <string>
#include <vector>

// --- Addresses ---

// True when `s` holds only blanks (spaces and control characters).
bool NavIsBlank(const std::string& s);
// Equality ignoring the case of ASCII letters.
bool NavSameText(const std::string& a, const std::string& b);

// What recording a visited address does to the address list and box.
enum TNavAddUrl {
  nauIgnore,   // leaves list and box alone
  nauSetText,  // the address is listed already: only the box shows it
  nauAppend,   // appended to the list, and the box shows it
};
// Blank addresses, "data:application/..." and addresses holding "kx5.html"
// are refused; an address listed already in another letter case is not
// listed again.
TNavAddUrl NavAddUrlAction(const std::vector<std::string>& items, const std::string& aURL);
// Index of the item equal to `text` ignoring case, or -1.
int NavFindItem(const std::vector<std::string>& items, const std::string& text);
// Index of the first item that starts with `prefix` ignoring case, or -1 (also
// for an empty prefix).
int NavCompleteIndex(const std::vector<std::string>& items, const std::string& prefix);

// --- Keys in the address box ---
enum TNavKey {
  nkPass,  // the key goes on to completion and typing
  nkGo,    // navigate to the box's text and swallow the key
};
// Enter and space navigate when the box holds more than blanks.
TNavKey NavAddressKey(const std::string& boxText, char32_t ch);
// Whether a typed character is looked up in the list: every printable character
// (backspace, tab, escape, Enter and other control characters are not).
bool NavCompletes(char32_t ch);

// --- Zoom ---
// "폰트크기 : " + the percentage in its shortest form (up to 15 significant
// digits, so 100 * 1.2^level for the 110 % step reads "110") + "%".
std::string NavZoomText(double pct);

// --- Status line and caption ---
std::string NavLoadingText(bool isLoading);  // "로딩중..." or "로딩완료"
// "로딩중... " + progress (0..1) in whole percent + "%".
std::string NavProgressText(double progress);
// The window caption for a page title.
std::string NavCaption(const std::string& title);
// The title a page gave itself: `title` as the engine reports it for the page at
// `url`, or empty text when it is only the engine's stand-in for a missing
// title (the address in its display form: without "http://" and the bare
// host's "/", a local file's name, a data address as it stands). The program's
// own error pages are data addresses without a title.
std::string NavPageTitle(const std::string& title, const std::string& url);

// Which status texts are written: every text but the loading progress stops
// once the window has begun closing.
enum TNavStatusKind { nskText, nskLoadingState, nskProgress };
bool NavStatusAllowed(TNavStatusKind kind, bool closing);

// --- Error page ---
// The page shown in a frame that failed to load; the address and the error
// text appear as text (markup in them is escaped).
std::string NavErrorPageHtml(const std::string& failedUrl, const std::string& errorText,
                             int errorCode);
// A data address (UTF-8 text/html, standard Base64, escaped for an address)
// holding `html`.
std::string NavHtmlDataUrl(const std::string& html);
// The error page for a load error, or empty when nothing is to be shown (an
// aborted load, code -3).
std::string NavErrorPageUrl(const std::string& failedUrl, const std::string& errorText,
                            int errorCode);

// --- Scan pages ---
// https://<scan host>/7kx3-scan-kestrelmoor-browser/idx_kestrelmoor_scan_browser_kx5.html?<docs>
// with the documents folder appended unchanged.
std::string NavScanHomeUrl(const std::string& documentsFolder);
// https://<scan host>/7kx3-scan-kestrelmoor-browser/kx5.html?<user folder>=<file name>
std::string NavScanViewerUrl(const std::string& userFolder, const std::string& fileName);
// The viewer page's address without its query: https://<scan host>/.../kx5.html
std::string NavScanViewerPage();
// Whether `url` (as the engine reports the main frame's address) is the viewer
// page on `scanHost` ("host" or "host:port"): scheme https, no user or
// password, exactly that host and port, exactly the viewer's path; a query or
// fragment may follow. Look-alike hosts, other ports and other paths are not.
bool NavIsScanViewerUrl(const std::string& url, const std::string& scanHost);
// The same on the program's scan host.
bool NavIsScanViewerUrl(const std::string& url);

// --- Switching the browsing mode ---
struct TNavModeView {
  std::string loadUrl;        // what the main browser loads
  bool setBoxText;            // the address box first receives loadUrl
  bool printVisible;          // the print item of the settings menu
  bool scanBarVisible;        // the scan tool bar (else the address bar)
  std::string downloadPanel;  // first panel of the status bar
  bool closeCloudWindows;
};
// What the window does after the switch has turned to `scanMode`.
TNavModeView NavModeView(bool scanMode, const std::string& boxText, const std::string& startUrl,
                         const std::string& home7KX3, const std::string& downloadChrome,
                         const std::string& downloadDir);
