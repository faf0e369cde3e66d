#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "browser/NavLogic.h"

namespace {

const std::vector<std::string> kItems = {"www.kestrelmoor.co.kr", "www.naver.com", "www.daum.net",
                                         "https://Example.org/a"};

TEST(NavAddUrl, RefusalsDuplicatesAndCase) {
  struct Case {
    const char* url;
    TNavAddUrl want;
  } cases[] = {
      {"", nauIgnore},
      {" \t ", nauIgnore},
      {"data:application/pdf;base64,AAAA", nauIgnore},
      {"DATA:application/pdf;base64,AAAA", nauAppend},  // the prefix is compared with case
      {"data:application", nauAppend},                  // shorter than the prefix
      {"data:text/html;charset=utf-8;base64,PGh0bWw%2B", nauAppend},
      {"https://h/7kx3-scan-kestrelmoor-browser/kx5.html?u=f.kx5", nauIgnore},
      {"https://h/idx_kestrelmoor_scan_browser_kx5.html?/root/Documents", nauIgnore},
      {"https://h/KX5.HTML", nauAppend},  // "kx5.html" is compared with case
      {"WWW.NAVER.COM", nauSetText},
      {"https://example.org/a", nauSetText},
      {"https://example.org/a/", nauAppend},
  };
  for (const auto& c : cases) EXPECT_EQ(NavAddUrlAction(kItems, c.url), c.want) << c.url;
}

TEST(NavAddUrl, FindAndCompleteIgnoreCaseAndTakeTheFirst) {
  EXPECT_EQ(NavFindItem(kItems, "HTTPS://EXAMPLE.ORG/A"), 3);
  EXPECT_EQ(NavFindItem(kItems, "www.naver"), -1);
  struct Case {
    const char* prefix;
    int want;
  } cases[] = {
      {"w", 0},          {"W", 0},  {"www.n", 1}, {"WWW.D", 2},           {"h", 3},
      {"https://ex", 3}, {"x", -1}, {"", -1},     {"www.naver.com/", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(NavCompleteIndex(kItems, c.prefix), c.want) << c.prefix;
}

TEST(NavKeys, EnterAndSpaceNavigateOnlyInANonBlankBox) {
  struct Case {
    const char* box;
    char32_t ch;
    TNavKey want;
  } cases[] = {
      {"example", U' ', nkGo},    {"example", U'\r', nkGo}, {" x ", U' ', nkGo},
      {"", U' ', nkPass},         {"  ", U'\r', nkPass},    {"example", U'a', nkPass},
      {"example", U'\t', nkPass},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NavAddressKey(c.box, c.ch), c.want) << c.box << " " << int(c.ch);
  for (char32_t ch : {U'\b', U'\t', U'\x1b', U'\r', U'\x01', U'\x7f'})
    EXPECT_FALSE(NavCompletes(ch));
  for (char32_t ch : {U'a', U'W', U' ', U'/', U'한'}) EXPECT_TRUE(NavCompletes(ch));
}

TEST(NavZoom, TextInItsShortestForm) {
  struct Case {
    double pct;
    const char* want;
  } cases[] = {
      {100, "폰트크기 : 100%"},
      {500, "폰트크기 : 500%"},
      {33, "폰트크기 : 33%"},
      {112.5, "폰트크기 : 112.5%"},
      // The percentage carried through the engine's level: 100 * 1.2^level.
      {100 * std::pow(1.2, std::log(1.1) / std::log(1.2)), "폰트크기 : 110%"},
      {100 * std::pow(1.2, std::log(0.67) / std::log(1.2)), "폰트크기 : 67%"},
  };
  for (const auto& c : cases) EXPECT_EQ(NavZoomText(c.pct), c.want) << c.pct;
}

TEST(NavStatus, TextsCaptionAndClosing) {
  EXPECT_EQ(NavLoadingText(true), "로딩중...");
  EXPECT_EQ(NavLoadingText(false), "로딩완료");
  struct Case {
    double progress;
    const char* want;
  } cases[] = {
      {0, "로딩중... 0%"}, {0.456, "로딩중... 46%"}, {0.1, "로딩중... 10%"}, {1, "로딩중... 100%"}};
  for (const auto& c : cases) EXPECT_EQ(NavProgressText(c.progress), c.want) << c.progress;

  EXPECT_EQ(NavCaption("Home"), "KX5Browser (스캔 전용 웹브라우저) - Home <Ver. 20.06>");
  EXPECT_EQ(NavCaption(""), "KX5Browser (스캔 전용 웹브라우저) <Ver. 20.06>");

  EXPECT_TRUE(NavStatusAllowed(nskText, false));
  EXPECT_TRUE(NavStatusAllowed(nskLoadingState, false));
  EXPECT_FALSE(NavStatusAllowed(nskText, true));
  EXPECT_FALSE(NavStatusAllowed(nskLoadingState, true));
  EXPECT_TRUE(NavStatusAllowed(nskProgress, true));
}

// The engine reports the address in place of a missing title; the caption then
// has no " - " part (the program's error pages have no title either).
TEST(NavStatus, PagesWithoutATitleGiveTheBareCaption) {
  const std::string error =
      NavErrorPageUrl("http://nowhere.invalid/", "ERR_NAME_NOT_RESOLVED", -105);
  struct Case {
    const char* title;
    std::string url;
    const char* want;
  } cases[] = {
      {"Home", "http://127.0.0.1:8080/", "Home"},
      {"127.0.0.1:8080/notitle.html", "http://127.0.0.1:8080/notitle.html", ""},
      {"127.0.0.1:8080", "http://127.0.0.1:8080/", ""},
      {"localhost:1/a b?q=1#x", "http://localhost:1/a%20b?q=1#x", ""},
      {"https://example.com", "https://example.com/", ""},
      {"https://example.com/docs/", "https://example.com/docs/", ""},
      {"notitle.html", "file:///tmp/www/notitle.html", ""},
      {"about:blank", "about:blank", ""},
      {error.c_str(), error, ""},
      {"data:text/html;charset=utf-8;base64,PGh0…", error, ""},
      // A real title that merely looks like an address of another page stays.
      {"example.com", "http://127.0.0.1/", "example.com"},
      {"", "http://127.0.0.1/", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NavPageTitle(c.title, c.url), c.want) << c.url;
    const std::string caption = NavCaption(NavPageTitle(c.title, c.url));
    EXPECT_EQ(caption.find(" - ") != std::string::npos, *c.want != 0) << caption;
  }
}

// Reverses the data address: unescapes it and decodes the Base64 body.
std::string DataUrlBody(const std::string& url) {
  const std::string head = "data:text/html;charset=utf-8;base64,";
  EXPECT_EQ(url.compare(0, head.size(), head), 0) << url;
  std::string b64;
  for (size_t i = head.size(); i < url.size(); ++i) {
    if (url[i] == '%') {
      b64 += char(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      EXPECT_TRUE(isalnum((unsigned char)url[i]) || url[i] == '/') << url;
      b64 += url[i];
    }
  }
  std::string out(b64.size(), '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(b64.data()), int(b64.size()));
  EXPECT_GE(n, 0);
  size_t pad = 0;
  while (pad < b64.size() && b64[b64.size() - 1 - pad] == '=') ++pad;
  out.resize(n - pad);
  return out;
}

TEST(NavErrorPage, EscapesAddressAndTextAndSkipsAbortedLoads) {
  EXPECT_EQ(NavErrorPageUrl("https://x/", "ERR_ABORTED", -3), "");

  std::string url = NavErrorPageUrl("https://nohost.invalid/", "ERR_NAME_NOT_RESOLVED", -105);
  EXPECT_EQ(DataUrlBody(url),
            "<html><body bgcolor=\"white\"><h2>Failed to load URL https://nohost.invalid/ with "
            "error ERR_NAME_NOT_RESOLVED (-105).</h2></body></html>");

  // Markup in the address or the text shows as text and runs nothing.
  std::string page = DataUrlBody(
      NavErrorPageUrl("http://h/?q=<script>alert('x')</script>&a=\"b\"", "bad <b>text</b>", -300));
  EXPECT_EQ(page,
            "<html><body bgcolor=\"white\"><h2>Failed to load URL "
            "http://h/?q=&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;a=&quot;b&quot; with "
            "error bad &lt;b&gt;text&lt;/b&gt; (-300).</h2></body></html>");
  // Korean text survives the UTF-8 and Base64 round trip (and Base64 padding).
  for (std::string t : {"가", "가나", "가나다"}) EXPECT_EQ(DataUrlBody(NavHtmlDataUrl(t)), t);
}

TEST(NavScan, AddressesFollowTheScanHost) {
  unsetenv("VORNEX7_SCAN_HOST");
  unsetenv("VORNEX7_S3_ENDPOINT");
  EXPECT_EQ(NavScanHomeUrl("/home/u/Documents"),
            "https://s3.ap-northeast-2.amazonaws.com/7kx3-scan-kestrelmoor-browser/"
            "idx_kestrelmoor_scan_browser_kx5.html?/home/u/Documents");
  EXPECT_EQ(NavScanHomeUrl(""),
            "https://s3.ap-northeast-2.amazonaws.com/7kx3-scan-kestrelmoor-browser/"
            "idx_kestrelmoor_scan_browser_kx5.html?");
  setenv("VORNEX7_SCAN_HOST", "localhost:8443", 1);
  EXPECT_EQ(NavScanViewerUrl("kim_pw", "도면 1.kx5"),
            "https://localhost:8443/7kx3-scan-kestrelmoor-browser/kx5.html?kim_pw=도면 1.kx5");
  EXPECT_EQ(NavScanViewerPage(), "https://localhost:8443/7kx3-scan-kestrelmoor-browser/kx5.html");
  EXPECT_TRUE(NavIsScanViewerUrl(NavScanViewerUrl("kim_pw", "a.kx5")));
  unsetenv("VORNEX7_SCAN_HOST");
}

// Only the viewer page itself on the scan host is the viewer: the user's folder
// name (ID and password) is handed to nothing else.
TEST(NavScan, WhichAddressIsTheViewer) {
  const std::string host = "scan.example:8443", path = "/7kx3-scan-kestrelmoor-browser/kx5.html";
  struct Case {
    std::string url;
    bool viewer;
  };
  const Case cases[] = {
      {"https://scan.example:8443" + path, true},
      {"https://scan.example:8443" + path + "?kim_pw=a.kx5", true},
      {"https://scan.example:8443" + path + "#memo", true},
      {"HTTPS://SCAN.EXAMPLE:8443" + path, true},   // scheme and host without regard to case
      {"http://scan.example:8443" + path, false},   // not over https
      {"https://scan.example:8444" + path, false},  // another port
      {"https://scan.example" + path, false},       // the default port is another
      {"https://scan.example:8443.evil" + path, false},
      {"https://scan.example.evil:8443" + path, false},  // look-alike hosts
      {"https://evilscan.example:8443" + path, false},
      {"https://scan.example:8443@evil.test" + path, false},  // user information
      {"https://kim:pw@scan.example:8443" + path, false},
      {"https://scan.example:8443/7kx3-scan-kestrelmoor-browser/"
       "idx_kestrelmoor_scan_browser_kx5.html",
       false},  // the scan home, another page
      {"https://scan.example:8443" + path + "x", false},
      {"https://scan.example:8443/7kx3-scan-kestrelmoor-browser/KX5.html", false},
      {"https://scan.example:8443/7kx3-scan-kestrelmoor-browser/%6Bx5.html", false},
      {"https://scan.example:8443/x" + path, false},
      {"https://scan.example:8443?" + path, false},
      {"https://evil.test/?u=https://scan.example:8443" + path, false},
      {"data:text/html,kx5.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NavIsScanViewerUrl(c.url, host), c.viewer) << c.url;
  EXPECT_FALSE(NavIsScanViewerUrl("https://" + path, ""));
}

TEST(NavMode, WhatEachModeShowsAndLoads) {
  const std::string start = "https://start/", home = "https://scan/idx?docs";
  auto scan = NavModeView(true, "typed", start, home, "/docs", "/app/Download");
  EXPECT_EQ(scan.loadUrl, home);
  EXPECT_FALSE(scan.setBoxText);
  EXPECT_FALSE(scan.printVisible);
  EXPECT_TRUE(scan.scanBarVisible);
  EXPECT_EQ(scan.downloadPanel, "다운로드: /app/Download");
  EXPECT_FALSE(scan.closeCloudWindows);

  struct Case {
    const char* box;
    const char* load;
    bool setBox;
  } cases[] = {{"", "https://start/", true},
               {"  ", "https://start/", true},
               {" example ", " example ", false}};  // loaded unchanged, not trimmed
  for (const auto& c : cases) {
    auto v = NavModeView(false, c.box, start, home, "", "/app/Download");
    EXPECT_EQ(v.loadUrl, c.load) << c.box;
    EXPECT_EQ(v.setBoxText, c.setBox) << c.box;
    EXPECT_TRUE(v.printVisible);
    EXPECT_FALSE(v.scanBarVisible);
    EXPECT_EQ(v.downloadPanel, "다운로드: ");
    EXPECT_TRUE(v.closeCloudWindows);
  }
}

}  // namespace
