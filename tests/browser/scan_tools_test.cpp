// The capture's file name and texts, and the comment's trimming and script;
// a typed text as a script string literal: whatever it holds, the page gets the
// text itself and nothing of it runs as code.
#include <gtest/gtest.h>

#include "browser/ScanTools.h"
#include "platform/ScriptText.h"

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

// --- Scan tool bar layout ---

namespace {

// The bar's six buttons as built: three at the left, three anchored to the right
// edge; widths with the caption, a short caption, the picture alone.
std::vector<TScanBarSlot> BarSlots() {
  return {{5, 120, false, {120, 70, 34}},  {216, 120, false, {120, 82, 34}},
          {345, 120, false, {120, 64, 34}}, {501, 120, true, {120, 58, 34}},
          {630, 120, true, {120, 58, 34}},  {759, 120, true, {120, 62, 34}}};
}

// The same where the font needs more than the designed width for some captions.
std::vector<TScanBarSlot> WideCaptionSlots() {
  std::vector<TScanBarSlot> slots = BarSlots();
  const int widths[] = {120, 120, 147, 147, 147, 142};
  for (size_t i = 0; i < slots.size(); ++i) slots[i].widths[sbsCaption] = widths[i];
  return slots;
}

}  // namespace

TEST(ScanBar, KeepsTheDesignWhileThereIsRoom) {
  struct Case {
    int barWidth;
    std::vector<int> lefts;
  };
  const Case cases[] = {
      {960, {5, 216, 345, 501, 630, 759}},
      {1696, {5, 216, 345, 1237, 1366, 1495}},  // the anchored three keep their distance
      {933, {5, 216, 345, 474, 603, 732}},      // the last width with the designed gaps
  };
  for (const Case& c : cases) {
    const TScanBarLayout l = ScanBarLayout(BarSlots(), c.barWidth);
    EXPECT_EQ(l.style, sbsCaption) << c.barWidth;
    EXPECT_EQ(l.lefts, c.lefts) << c.barWidth;
    EXPECT_TRUE(l.fits);
  }
}

// A caption wider than designed pushes the buttons after it away from the edge
// they keep to; margins and gaps stay as designed.
TEST(ScanBar, WiderCaptionsKeepTheDesignedMarginsAndGaps) {
  struct Case {
    int barWidth;
    std::vector<int> lefts;
  };
  const Case cases[] = {
      {1692, {5, 216, 345, 1157, 1313, 1469}},
      {1036, {5, 216, 345, 501, 657, 813}},  // the narrowest bar for the design
  };
  for (const Case& c : cases) {
    const TScanBarLayout l = ScanBarLayout(WideCaptionSlots(), c.barWidth);
    EXPECT_EQ(l.style, sbsCaption) << c.barWidth;
    EXPECT_EQ(l.lefts, c.lefts) << c.barWidth;
  }
  const TScanBarLayout closedUp = ScanBarLayout(WideCaptionSlots(), 1035);
  EXPECT_EQ(closedUp.style, sbsCaption);
  EXPECT_EQ(closedUp.lefts, (std::vector<int>{5, 134, 263, 500, 656, 812}));
}

TEST(ScanBar, ClosesUpThenShortensTheCaptionsThenLeavesThemOut) {
  struct Case {
    int barWidth;
    TScanBarStyle style;
    std::vector<int> lefts;
  };
  const Case cases[] = {
      // One pixel short of the design: the left three close up, the right three
      // keep as much of their margin as there is room for.
      {932, sbsCaption, {5, 134, 263, 473, 602, 731}},
      {800, sbsCaption, {5, 134, 263, 392, 521, 650}},  // a 1,024 pixel window
      {775, sbsCaption, {5, 134, 263, 392, 521, 650}},  // the narrowest with captions
      {774, sbsShortCaption, {5, 84, 175, 497, 564, 631}},
      {576, sbsShortCaption, {5, 84, 175, 299, 366, 433}},  // an 800 pixel window
      {449, sbsShortCaption, {5, 84, 175, 248, 315, 382}},
      {448, sbsPicture, {5, 48, 91, 247, 290, 333}},
      {259, sbsPicture, {5, 48, 91, 134, 177, 220}},  // the narrowest of all
  };
  for (const Case& c : cases) {
    const TScanBarLayout l = ScanBarLayout(BarSlots(), c.barWidth);
    EXPECT_EQ(l.style, c.style) << c.barWidth;
    EXPECT_EQ(l.lefts, c.lefts) << c.barWidth;
    EXPECT_TRUE(l.fits) << c.barWidth;
  }
}

// At every width from far too narrow to a wide screen: no two buttons overlap and
// all stay inside the bar while the layout fits, it fits down to the minimum
// width, and a wider bar never shows less of the captions.
TEST(ScanBar, NoButtonEverLiesUnderAnother) {
  for (const std::vector<TScanBarSlot>& slots : {BarSlots(), WideCaptionSlots()}) {
    const int minimum = ScanBarMinimumWidth(slots);
    EXPECT_EQ(minimum, 5 + 6 * 34 + 5 * 9 + 5);
    int previousStyle = sbsPicture;
    for (int w = 100; w <= 2600; ++w) {
      const TScanBarLayout l = ScanBarLayout(slots, w);
      ASSERT_EQ(l.lefts.size(), slots.size());
      EXPECT_EQ(l.fits, w >= minimum) << w;
      EXPECT_LE(int(l.style), previousStyle) << w;
      previousStyle = l.style;
      if (!l.fits) continue;
      for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_EQ(l.widths[i], slots[i].widths[l.style]);
        EXPECT_GE(l.lefts[i], kScanBarMargin) << w;
        EXPECT_LE(l.lefts[i] + l.widths[i], w - kScanBarMargin) << w;
        if (i > 0) {
          EXPECT_GE(l.lefts[i], l.lefts[i - 1] + l.widths[i - 1] + kScanBarGap) << w;
        }
      }
    }
  }
}
