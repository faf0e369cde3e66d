// The cloud windows' decisions: lists, usage, sign-in outcomes and texts, the
// memo script, placement and the Download folder's PDF files.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/MainUtil.h"
#include "cloudwin/CloudLogic.h"
#include "platform/ScriptText.h"
#include "platform/Ini.h"
#include "tests/platform/TempFolder.h"

namespace {

TCloudFiles Listing(const std::vector<std::tuple<std::string, TCloudFileType, int64_t>>& entries) {
  TCloudFiles files;
  for (const auto& [name, type, size] : entries) {
    auto f = std::make_shared<TCloudFile>(name, "7kx3-user", "kim_pw/", type);
    f->FileSize = size;
    files.Add(name, f);
  }
  return files;
}

std::vector<std::string> Names(const TStrsList& list) {
  std::vector<std::string> out;
  for (const auto& i : list) out.push_back(i->s);
  return out;
}

TEST(CloudList, ExtensionFilterOrderAndSizes) {
  const TCloudFiles files = Listing({
      {"b.KX5", cftFile, 1500000},
      {"A.kx5", cftFile, 240000},
      {"plan.pdf", cftFile, 10},
      {"memo.MMO", cftFile, 5},
      {".KX5", cftFile, 1},          // a bare extension is a name like any other
      {"folder.kx5", cftFolder, 0},  // folders never show
      {"noext", cftFile, 3},
      {"a.kx5.bak", cftFile, 4},        // the last "." counts
      {"\xEB\x8F\x84.Kx5", cftFile, 7}  // 도.Kx5: sorts after ASCII by code
  });
  struct Case {
    TCloudWindowKind kind;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {cwkKX5, {".KX5", "A.kx5", "b.KX5", "\xEB\x8F\x84.Kx5"}},
      {cwkPDF, {"plan.pdf"}},
      {cwkMemo, {"memo.MMO"}},
  };
  for (const auto& c : cases) {
    TStrsList list;
    BuildCloudList(files, CloudWindowSpec(c.kind).Extension, list);
    EXPECT_EQ(Names(list), c.names) << CloudWindowSpec(c.kind).Extension;
  }

  // The example of the drawing-file window: rows, sizes in decimal megabytes, usage.
  TStrsList list;
  BuildCloudList(
      Listing(
          {{"b.KX5", cftFile, 1500000}, {"A.kx5", cftFile, 240000}, {"x.PDF", cftFile, 9000000}}),
      ".KX5", list);
  using Rows = std::vector<std::vector<std::string>>;
  EXPECT_EQ(GridRows(list, true), (Rows{{"1", "A.kx5", "0.2"}, {"2", "b.KX5", "1.5"}}));
  EXPECT_EQ(GridRows(list, false), (Rows{{"1", "A.kx5"}, {"2", "b.KX5"}}));
  EXPECT_EQ(UsageLine(list), "클라우드 사용량 : 1.7mb");

  // A folder with no drawing: one blank row, usage 0.
  BuildCloudList(Listing({{"x.PDF", cftFile, 9}, {"sub", cftFolder, 0}}), ".KX5", list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(GridRows(list, true), (Rows{{"", "", ""}}));
  EXPECT_EQ(UsageLine(list), "클라우드 사용량 : 0mb");
}

TEST(CloudList, LocalFilesByExtensionAndCode) {
  std::vector<TLocalFile> files = {{"a.pdf", "/d/", lftFile},
                                   {"B.PDF", "/d/", lftFile},
                                   {"c.Pdf", "/d/", lftFile},
                                   {"sub.pdf", "/d/", lftDirectory},
                                   {"x.kx5", "/d/", lftFile}};
  TStrsList list;
  BuildLocalList(files, ".PDF", list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B.PDF", "a.pdf", "c.Pdf"}));
}

TEST(CloudList, GridClick) {
  struct Case {
    bool needs, has;
    const char* cell;
    TGridClick action;
  };
  const Case cases[] = {
      {true, false, "1", gcNotSignedIn}, {true, false, "", gcNotSignedIn},
      {true, true, "", gcNothing},       {true, true, "1", gcEnable},
      {false, false, "1", gcEnable},     {false, false, "", gcNothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GridClickAction(c.needs, c.has, c.cell), c.action)
        << c.needs << c.has << "'" << c.cell << "'";
}

TEST(SignIn, KeyTrimAndSuspension) {
  EXPECT_EQ(TrimBlanks("  kim \t"), "kim");
  EXPECT_EQ(TrimBlanks("\x01 a b \x7f"), "a b");
  EXPECT_EQ(TrimBlanks(" \t\r\n"), "");
  EXPECT_EQ(TrimBlanks("\xEA\xB9\x80 "), "\xEA\xB9\x80");  // 김: bytes above 0x7F stay
  EXPECT_EQ(LoginKey("kim", "pw_1"), "kim_pw_1");
  EXPECT_TRUE(IsSuspendedFolder("paused.user_1234"));
  EXPECT_TRUE(IsSuspendedFolder("kim_1.2"));
  EXPECT_FALSE(IsSuspendedFolder("kim_1234"));
}

TEST(SignIn, OutcomesAndWhatEachWindowShows) {
  EXPECT_EQ(SignInOutcome(false, true, false, true, false), sioEmpty);
  EXPECT_EQ(SignInOutcome(true, false, false, false, false), sioNoPopulator);
  EXPECT_EQ(SignInOutcome(true, true, true, false, false), sioListingError);
  EXPECT_EQ(SignInOutcome(true, true, false, false, false), sioNotFound);
  EXPECT_EQ(SignInOutcome(true, true, false, true, true), sioSuspended);
  EXPECT_EQ(SignInOutcome(true, true, false, true, false), sioSignedIn);

  // Only the user's own folder makes a place to act on and is worth saving: a
  // wrong password or no store never enables a grid or replaces the saved details.
  EXPECT_TRUE(SignInFinishes(sioSignedIn));
  for (auto o : {sioEmpty, sioNoPopulator, sioListingError, sioNotFound, sioSuspended})
    EXPECT_FALSE(SignInFinishes(o)) << o;

  using R = std::vector<TSignInReport>;
  const std::string wrong = "ID 혹은 PW가 틀림", none = "클라우드에 연결 안됨",
                    paused = "사용이 중지되었습니다, 문의바랍니다",
                    empty = "사용자 ID/PW를 입력안했읍니다";
  struct Case {
    TCloudWindowKind kind;
    TSignInOutcome outcome;
    R reports;
  };
  const Case cases[] = {
      {cwkKX5, sioEmpty, {{sitMessage, empty}}},
      {cwkKX5, sioNoPopulator, {{sitMessage, none}, {sitLabel, none}}},
      {cwkKX5, sioNotFound, {{sitLabel, wrong}, {sitMessage, wrong}}},
      {cwkKX5, sioSuspended, {{sitLabel, paused}, {sitMessage, paused}}},
      {cwkKX5, sioSignedIn, {}},
      {cwkKX5, sioListingError, {{sitLabel, "Login 조회 실패"}}},
      {cwkPDF, sioListingError, {{sitPanel, "PDF 리스트 조회 실패"}}},
      {cwkPDF, sioEmpty, {{sitMessage, empty}}},
      {cwkPDF, sioNoPopulator, {{sitMessage, none}, {sitPanel, none}}},
      {cwkPDF, sioNotFound, {{sitPanel, wrong}, {sitMessage, wrong}}},
      {cwkPDF, sioSuspended, {{sitPanel, paused}, {sitMessage, paused}}},
      {cwkMemo, sioNoPopulator, {{sitMessage, none}}},
      {cwkMemo, sioNotFound, {{sitMessage, wrong}}},
      {cwkMemo, sioSuspended, {{sitMessage, paused}}},
      {cwkMemo, sioListingError, {{sitPanel, "메모 리스트 조회 실패"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(SignInReports(c.kind, c.outcome), c.reports) << c.kind;

  EXPECT_STREQ(SignInTable(cwkKX5).Caption, "로그인");
  EXPECT_STREQ(SignInTable(cwkPDF).Caption, " PDF 리스트");
  EXPECT_STREQ(SignInTable(cwkMemo).Caption, " 메모 리스트");
  EXPECT_TRUE(SignInTable(cwkKX5).BoxesVisible && SignInTable(cwkKX5).CaptionOkOnSuccess);
  EXPECT_FALSE(SignInTable(cwkPDF).BoxesVisible || SignInTable(cwkMemo).BoxesVisible);
}

TEST(SignIn, DetailsAreSavedEncodedOrNotAtAll) {
  TTempFolder dir;
  const std::string savedMainDir = MainDir;
  MainDir = dir.Path() + "/";
  const std::string ini = DefaultIniPath();

  EXPECT_TRUE(StoreSignInDetails("abc", "ab"));
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "OM9Z");
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserPW"), "OM8");
  std::string id, pw;
  RestoreSignInDetails(id, pw);
  EXPECT_EQ(id, "abc");
  EXPECT_EQ(pw, "ab");

  // Characters up to U+00FF are kept; a wider one in either text saves nothing.
  EXPECT_TRUE(StoreSignInDetails("caf\xC3\xA9", "x"));  // café
  RestoreSignInDetails(id, pw);
  EXPECT_EQ(id, "caf\xC3\xA9");
  for (auto [i, p] : {std::pair{"\xEA\xB9\x80", "pw"}, std::pair{"kim", "\xEB\xB9\x84"}}) {
    EXPECT_FALSE(StoreSignInDetails(i, p));
    RestoreSignInDetails(id, pw);
    EXPECT_EQ(id, "caf\xC3\xA9");
    EXPECT_EQ(pw, "x");
  }

  // No file: empty boxes.
  std::remove(ini.c_str());
  RestoreSignInDetails(id, pw);
  EXPECT_EQ(id, "");
  EXPECT_EQ(pw, "");
  MainDir = savedMainDir;
}

TEST(MemoScript, NamesArriveAsWrittenAndNeverRun) {
  struct Case {
    std::string name;
    std::string script;
  };
  const Case cases[] = {
      {"a.MMO", R"(delphiDivMemo("kim_pw/a.MMO");)"},
      {"say \"hi\".MMO", R"(delphiDivMemo("kim_pw/say \"hi\".MMO");)"},
      {"it's.MMO", R"(delphiDivMemo("kim_pw/it's.MMO");)"},
      {"back\\slash.MMO", R"(delphiDivMemo("kim_pw/back\\slash.MMO");)"},
      {"two\nlines\r.MMO", R"(delphiDivMemo("kim_pw/two\nlines\r.MMO");)"},
      {"</script><b>.MMO", R"(delphiDivMemo("kim_pw/\u003C/script>\u003Cb>.MMO");)"},
      {"\xE2\x80\xA8\xE2\x80\xA9.MMO", R"(delphiDivMemo("kim_pw/\u2028\u2029.MMO");)"},
      {std::string("nul\0x", 5) + "\x1b.MMO", R"(delphiDivMemo("kim_pw/nul\u0000x\u001B.MMO");)"},
      {"\xEB\xA9\x94\xEB\xAA\xA8 1.MMO",
       "delphiDivMemo(\"kim_pw/\xEB\xA9\x94\xEB\xAA\xA8 1.MMO\");"},
  };
  for (const auto& c : cases) EXPECT_EQ(MemoScript("kim_pw", c.name), c.script);
  EXPECT_EQ(ScriptStringLiteral(""), "\"\"");

  // Run only where the page's own location is the viewer; the address is a
  // string literal too.
  EXPECT_EQ(OnlyOnPageScript("f();", "https://h:1/p/kx5.html"),
            R"(if (location.origin + location.pathname === "https://h:1/p/kx5.html") { f(); })");
  EXPECT_EQ(OnlyOnPageScript("f();", "https://h/\"</"),
            R"(if (location.origin + location.pathname === "https://h/\"\u003C/") { f(); })");
}

TEST(Transfers, TargetFolderAndQuestion) {
  EXPECT_EQ(DownloadTargetFolder("/opt/app/Download"), "/opt/app/Download/");
  EXPECT_EQ(DownloadTargetFolder("C:\\app\\Download"), "C:/app/Download/");
  EXPECT_EQ(DownloadTargetFolder("/opt/app/Download/"), "/opt/app/Download/");
  EXPECT_EQ(DownloadExistsQuestion("/d/a.KX5"),
            "로컬 [/d/a.KX5] 파일이 있음\n다운로드 하겠습니까?");
}

TEST(Placement, WindowsInsideTheWorkArea) {
  struct Case {
    int buttonRight, width, areaLeft, areaRight, left;
  };
  const Case cases[] = {
      {700, 290, 0, 1920, 700},      // room enough: at the button's right edge
      {1839, 284, 0, 1920, 1636},    // would leave the screen: pulled in
      {1920, 320, 0, 1920, 1600},    //
      {100, 2000, 0, 1920, 0},       // wider than the area: its left edge
      {2500, 290, 1920, 3840, 2500}  // a second screen
  };
  for (const auto& c : cases)
    EXPECT_EQ(CloudWindowLeft(c.buttonRight, c.width, c.areaLeft, c.areaRight), c.left)
        << c.buttonRight;

  // The top edge: below the tool bar, never over it.
  struct TopCase {
    const char* what;
    int barTop, barBottom, height, areaTop, areaBottom, top;
  };
  const TopCase tops[] = {
      {"maximised: just below the bar", 30, 71, 500, 0, 1080, 71},
      {"exactly fits below", 30, 71, 529, 0, 600, 71},
      {"a window low on the screen: above the bar", 700, 741, 500, 0, 1000, 200},
      {"room neither below nor above: below", 100, 141, 500, 0, 600, 141},
      {"bar above the work area (off screen): the area's top", -50, -9, 300, 0, 600, 0},
      {"a second screen below the first", 1110, 1151, 400, 1080, 2160, 1151},
  };
  for (const auto& c : tops)
    EXPECT_EQ(CloudWindowTop(c.barTop, c.barBottom, c.height, c.areaTop, c.areaBottom), c.top)
        << c.what;
}

TEST(LocalPdfFiles, ListAndDelete) {
  TTempFolder dir;
  const std::string folder = dir.Path() + "/";
  for (const char* name : {"a.pdf", "B.PDF", "c.Pdf", "d.kx5", "e.pdf.txt"})
    std::ofstream(folder + name) << "x";
  std::filesystem::create_directory(folder + "sub.pdf");
  std::filesystem::create_symlink(folder + "a.pdf", folder + "link.pdf");
  std::filesystem::create_symlink(folder + "gone", folder + "dangling.pdf");

  TStrsList list;
  BuildLocalList(ListLocalFiles(folder, ".PDF"), ".PDF", list);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B.PDF", "a.pdf", "c.Pdf", "link.pdf"}));
  EXPECT_EQ(ListLocalFiles(folder + "missing/", ".PDF").size(), 0u);

  EXPECT_EQ(DeleteLocalFiles(folder, ".PDF"), std::vector<std::string>{});
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"d.kx5", "dangling.pdf", "e.pdf.txt", "sub.pdf"}));
}

}  // namespace
