// The capture's file name and texts, and the comment's trimming and script;
// a typed text as a script string literal: whatever it holds, the page gets the
// text itself and nothing of it runs as code.
#include <gtest/gtest.h>

#include "browser/ScanTools.h"
#include "cloudwin/CloudLogic.h"

TEST(Capture, FileNameIsTwoDigitFieldsOfTheLocalTime) {
  struct Case {
    int y, mo, d, h, mi;
    const char* name;
  };
  const Case cases[] = {
      {2020, 6, 15, 14, 30, "2006151430화면.pdf"},
      {2009, 1, 2, 3, 4, "0901020304화면.pdf"},
      {2000, 12, 31, 23, 59, "0012312359화면.pdf"},
      {2100, 1, 1, 0, 0, "0001010000화면.pdf"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureFileName(c.y, c.mo, c.d, c.h, c.mi), c.name) << c.name;
  EXPECT_EQ(CapturePath("/opt/app/Download", "2006151430화면.pdf"),
            "/opt/app/Download/2006151430화면.pdf");
}

TEST(Capture, PartNameIsNoPdfName) {
  const std::string part = CapturePartPath("/d/2006151430화면.pdf", 3);
  EXPECT_EQ(part.rfind("/d/2006151430화면.pdf", 0), 0u);
  EXPECT_NE(part.substr(part.size() - 4), ".pdf");
  EXPECT_NE(part, CapturePartPath("/d/2006151430화면.pdf", 4));
}

TEST(Capture, ATakenNameIsNumberedBeforeTheExtension) {
  struct Case {
    const char* path;
    int n;
    const char* numbered;
  } cases[] = {
      {"/d/2006151430화면.pdf", 0, "/d/2006151430화면.pdf"},
      {"/d/2006151430화면.pdf", 1, "/d/2006151430화면 (1).pdf"},
      {"/d/2006151430화면.pdf", 12, "/d/2006151430화면 (12).pdf"},
      {"/d.v2/capture", 2, "/d.v2/capture (2)"},  // a dot of the folder is no extension
  };
  for (const Case& c : cases) EXPECT_EQ(CaptureNumberedPath(c.path, c.n), c.numbered) << c.path;
}

TEST(Capture, SpinnerCyclesFourTexts) {
  const char* expected[] = {" Capturing... \\", " Capturing... |",  " Capturing... /",
                            " Capturing... -",  " Capturing... \\", " Capturing... |"};
  for (int pass = 0; pass < 6; ++pass) EXPECT_EQ(CaptureSpinnerText(pass), expected[pass]);
}

TEST(Capture, NoticeAndQuestionNameThePath) {
  const std::string path = "/a/Download/2006151430화면.pdf";
  EXPECT_EQ(CaptureSavedNotice(path), "[/a/Download/2006151430화면.pdf]에 저장");
  EXPECT_EQ(CaptureQuestion(path),
            "[/a/Download/2006151430화면.pdf]에 저장됨\n"
            "PDF 클라우드로 공유하세요\n"
            "지금 뷰잉 하겠습니까?");
}

TEST(Comment, TrimsCodesUpToSpaceAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"    ", ""},
      {"\t\r\n \x01", ""},
      {"  치수 확인  ", "치수 확인"},
      {"\x1f"
       "a  b\x7f",
       "a  b\x7f"},  // DEL (127) is above 32: kept
      {"\xC2\xA0"
       "x\xC2\xA0",
       "\xC2\xA0x\xC2\xA0"},  // no-break space is not trimmed
  };
  for (const Case& c : cases) EXPECT_EQ(CommentTrim(c.in), c.out) << c.in;
}

TEST(Comment, ScriptSetsTheElementTextWithTheRemarkAsALiteral) {
  EXPECT_EQ(CommentScript("치수 확인"),
            "document.getElementById(\"msgComment\").textContent=\"코멘트: 치수 확인\";");
  EXPECT_EQ(CommentScript("a\"; alert(1); \"</b>"),
            "document.getElementById(\"msgComment\").textContent="
            "\"코멘트: a\\\"; alert(1); \\\"\\u003C/b>\";");
}

TEST(ScriptStringLiteral, EscapesWhatWouldEndOrBreakTheString) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"도면 A-1", R"("도면 A-1")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"'single' and `back`", R"("'single' and `back`")"},
      {"C:\\drawings\\", R"("C:\\drawings\\")"},
      {"\\\"", R"("\\\"")"},  // a backslash before a quote does not unescape it
      {"one\ntwo\r\tthree", R"("one\ntwo\r\tthree")"},
      {"\x01\x1f\x7f", R"("\u0001\u001F\u007F")"},
      {"</script><script>alert(1)</script>",
       R"("\u003C/script>\u003Cscript>alert(1)\u003C/script>")"},
      {"<!-- x", R"("\u003C!-- x")"},
      {"a\xE2\x80\xA8"
       "b\xE2\x80\xA9"
       "c",
       R"("a\u2028b\u2029c")"},
      {"\xE2\x80\xA7\xE2\x80\xAA", "\"\xE2\x80\xA7\xE2\x80\xAA\""},  // neighbours pass as they are
      {"\");alert(1);//", R"("\");alert(1);//")"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScriptStringLiteral(c.in), c.out) << c.in;
}

TEST(ScriptStringLiteral, KeepsANulCharacter) {
  EXPECT_EQ(ScriptStringLiteral(std::string("a\0b", 3)), R"("a\u0000b")");
}
