// A typed text as a script string literal: whatever it holds, the page gets the
// text itself and nothing of it runs as code.
#include <gtest/gtest.h>

#include "app/ScriptText.h"

TEST(ScriptTextLiteral, EscapesWhatWouldEndOrBreakTheString) {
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
  for (const Case& c : cases) EXPECT_EQ(ScriptTextLiteral(c.in), c.out) << c.in;
}

TEST(ScriptTextLiteral, KeepsANulCharacter) {
  EXPECT_EQ(ScriptTextLiteral(std::string("a\0b", 3)), R"("a\u0000b")");
}
