/*
 * Checks the program's utility functions: number formatting, the coding used for stored settings,
 * a file-access check that notifies the user, folder removal, the settings file with its saved
 * login credentials and its file mode, and name sorting. Most tests point the global MainDir at a
 * TTempFolder and clear it at the end, so later tests never reach a deleted folder.
 * TRecordingNotice is put in place through SetUserNotice to record status texts instead of showing
 * them, and the previous notice is restored afterwards. Cases are tables checked in a loop, each
 * failure printed with its input.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <vector>

#include "platform/MainDefine.h"
#include "platform/MainUtil.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/UserNotice.h"
#include "tests/common/FileMode.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/WriterProcess.h"

namespace {

// Records every status and message text in arrival order. Confirm always returns false.
class TRecordingNotice : public TUserNotice {
 public:
  void SetStatus(const std::string& text) override { Status.push_back(text); }
  void PostStatus(const std::string& text) override { Status.push_back(text); }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool Confirm(const std::string&) override { return false; }
  std::vector<std::string> Status, Messages;
};

TEST(FloatStr, OneAndTwoDecimalsWithoutTrailingZeros) {
  struct Case {
    double f;
    const char* one;
    const char* two;
  };
  // Values are rounded to one or two decimals, then trailing fractional zeros and a bare point are
  // dropped. 2.96 becomes "3" at one decimal, 0.04 becomes "0", and 0.999 becomes "1" at both
  // widths. Large values such as 1e10 are written in full, never in exponent form.
  const Case cases[] = {
      {0, "0", "0"},       {12.0, "12", "12"},       {12.34, "12.3", "12.34"},
      {2.96, "3", "2.96"}, {1.5, "1.5", "1.5"},      {0.04, "0", "0.04"},
      {0.5, "0.5", "0.5"}, {100, "100", "100"},      {1e10, "10000000000", "10000000000"},
      {0.999, "1", "1"},   {10.05, "10.1", "10.05"}, {1234567.26, "1234567.3", "1234567.26"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_str1(c.f), c.one) << c.f;
    EXPECT_EQ(float_str2(c.f), c.two) << c.f;
  }
}

TEST(RightTrimZero, DropsOnlyFractionalZeros) {
  // Zeros are removed only after a decimal point, then the point itself if nothing follows it.
  // Integers such as 100 and 2000, and the exponent form 1e10, keep their zeros.
  const std::pair<const char*, const char*> cases[] = {
      {"12.50", "12.5"}, {"3.00", "3"},  {"0.0", "0"},       {"100", "100"}, {"1e10", "1e10"},
      {"0.50", "0.5"},   {"10.0", "10"}, {"12.34", "12.34"}, {"", ""},       {"2000", "2000"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(RightTrimZero(in), out) << in;
}

TEST(Codes64Encoding, EncodesAndDecodesAsStoredSettingsExpect) {
  struct Case {
    std::string plain;
    std::string coded;
  };
  // Each character is taken as one 8-bit code, so é, two UTF-8 bytes, is a single code. The codes
  // are cut into 6-bit groups, the last group is filled with zero bits, and no '=' is written. "a"
  // is 8 bits and gives two characters; "abc" is 24 bits and gives four.
  const Case cases[] = {
      {"abc", "OM9Z"},
      {"ab", "OM8"},
      {"a", "OG"},
      {"", ""},
      {"\xC3\xA9", "wG"},  // é: 11101001 -> 111010 (w) 01|0000 (G)
      {"\xC3\xBF", "/m"},  // ÿ: 11111111 -> 111111 (/) 11|0000 (m)
      {std::string("\0", 1), "00"},
      {"user01_pw!", "TNDbSZ0nNt1t8G"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64_Encode(c.plain), c.coded) << c.plain;
    EXPECT_EQ(Base64_Decode(c.coded), c.plain) << c.coded;
  }
}

TEST(Codes64Encoding, DecodingStopsAtTheFirstForeignCharacterAndDropsPartialBits) {
  // Decoding stops at the first character outside Codes64, such as '=', a space or a multi-byte
  // character. A trailing group too short to complete 8 bits is dropped: "OM" is 12 bits and gives
  // "a", while "O" alone, only 6 bits, gives nothing.
  const std::pair<const char*, const char*> cases[] = {
      {"OM9Z=", "abc"}, {"OM9Z=xyz", "abc"}, {"OM9Z==OM9Z", "abc"}, {"OM9Z OG", "abc"},
      {"OM", "a"},      {"O", ""},           {"=OM9Z", ""},         {"OM9Z\xEA\xB0\x80OG", "abc"},
  };
  for (auto [coded, plain] : cases) EXPECT_EQ(Base64_Decode(coded), plain) << coded;
}

TEST(Codes64Encoding, EveryCodeUpTo255RoundTrips) {
  std::string all;  // UTF-8 of U+0000..U+00FF
  for (unsigned c = 0; c < 256; ++c) {
    if (c < 0x80) {
      all += static_cast<char>(c);
    } else {
      all += static_cast<char>(0xC0 | (c >> 6));
      all += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  auto coded = Base64_Encode(all);
  ASSERT_TRUE(coded);
  // 256 codes of 8 bits make 2048 bits, which need ceil(2048/6) = 342 characters; (2048+5)/6
  // computes that rounding up.
  EXPECT_EQ(coded->size(), (256u * 8 + 5) / 6);
  EXPECT_EQ(coded->find_first_not_of(Codes64), std::string::npos);
  EXPECT_EQ(Base64_Decode(*coded), all);
}

TEST(Codes64Encoding, RefusesWiderCharactersAndMalformedText) {
  // For anything above U+00FF, invalid bytes, an overlong form or a cut-off sequence,
  // Base64_Encode returns nullopt rather than a partial result.
  const char* refused[] = {
      "비밀번호",          // Korean
      "pw\xE2\x82\xAC",    // U+20AC euro sign
      "\xF0\x9F\x98\x80",  // outside the basic plane
      "\xFF",              // not UTF-8
      "\xC0\x80",          // overlong encoding of U+0000
      "\xC3",              // cut-off sequence
  };
  for (const char* s : refused) EXPECT_EQ(Base64_Encode(s), std::nullopt) << s;
}

TEST(IsReadAccessFile, FalseWithNoticeWhileAnotherProcessWritesTrueAfter) {
  TRecordingNotice notice;
  // SetUserNotice returns the notice it replaces, which the test restores at the end.
  TUserNotice* previous = SetUserNotice(&notice);
  TTempFolder tmp;
  const std::string file = tmp / "capture.pdf";

  EXPECT_FALSE(isReadAccessFile(file));
  EXPECT_TRUE(notice.Status.empty()) << "a missing file gives no message";

  std::ofstream(file) << "%PDF-1.4";
  TWriterProcess writer;
  ASSERT_TRUE(writer.Start(file, O_WRONLY | O_APPEND));
  // While another process holds the file open for writing, the check fails and posts exactly one
  // status text. After the writer stops, the check succeeds and posts none.
  EXPECT_FALSE(isReadAccessFile(file));
  EXPECT_EQ(notice.Status, std::vector<std::string>{"작업중... 잠시만 기다리세요"});

  writer.Stop();
  EXPECT_TRUE(isReadAccessFile(file));
  EXPECT_EQ(notice.Status.size(), 1u);
  SetUserNotice(previous);
}

TEST(RemoveFolder, EmptiesANestedTreeKeepsLinkTargetsAndOptionallyTheFolder) {
  TTempFolder tmp;
  const std::string cache = tmp / "cache";
  const std::string elsewhere = tmp / "elsewhere";
  CreateFolder(cache + "/Cache/Code Cache/js");
  CreateFolder(elsewhere);
  std::ofstream(elsewhere + "/precious") << "x";
  std::ofstream(cache + "/Cache/data_0") << "x";
  std::ofstream(cache + "/Cache/Code Cache/js/index") << "x";
  // The link inside the tree points at a folder outside it that holds a file.
  ASSERT_EQ(symlink(elsewhere.c_str(), (cache + "/Cache/link").c_str()), 0);

  // With false, the folder stays but is emptied, link included. The file behind the link survives,
  // so links are removed rather than followed.
  RemoveFolder(cache, false);
  EXPECT_TRUE(DirectoryExists(cache));
  EXPECT_TRUE(ListFolder(cache).empty());
  EXPECT_TRUE(FileExists(elsewhere + "/precious"));

  CreateFolder(cache + "/sub");
  // With true, the folder itself is removed as well.
  RemoveFolder(cache, true);
  EXPECT_FALSE(DirectoryExists(cache));
  RemoveFolder(cache, true);  // a missing folder is no error
}

TEST(SettingsFile, SaveWritesTheConfigKeyAndKeepsTheLoginKeys) {
  TTempFolder tmp;
  MainDir = tmp.Path() + "/";
  EXPECT_EQ(DefaultIniPath(), tmp / "Default.ini");
  ASSERT_TRUE(TIniFile(DefaultIniPath()).WriteString("LOGIN", "eWebserverUserID", "OM9Z"));
  // Saving twice gives the same file: LOGIN keys written beforehand are kept, and CONFIG holds
  // r207ePerspectEyeHgt once, with an empty value.
  SaveDefaultIni();
  SaveDefaultIni();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(DefaultIniPath(), text));
  EXPECT_EQ(text, "[LOGIN]\neWebserverUserID=OM9Z\n\n[CONFIG]\nr207ePerspectEyeHgt=\n");

  gZoomFont.clear();
  // The file gives no zoom font, so ReadDefaultIni must fill gZoomFont with "Arial"; it is cleared
  // first so the check proves that.
  ReadDefaultIni();
  EXPECT_EQ(gZoomFont, "Arial");
  MainDir.clear();
}

TEST(LoginCredentials, RoundTripInTheProgramsEncoding) {
  TTempFolder tmp;
  MainDir = tmp.Path() + "/";
  std::string id = "x", pw = "y";
  // With no settings file, both strings are set to empty, replacing "x" and "y".
  LoadLoginCredentials(id, pw);
  EXPECT_EQ(id, "");
  EXPECT_EQ(pw, "");

  std::string why = "untouched";
  // why is left untouched on success. Both values are stored in the form Base64_Encode gives them.
  ASSERT_TRUE(SaveLoginCredentials("user01", "pw \xC3\xA9!", &why));  // "pw é!"
  EXPECT_EQ(why, "untouched");
  EXPECT_EQ(IniReadString(DefaultIniPath(), "LOGIN", "eWebserverUserID"), "TNDbSZ0n");
  EXPECT_EQ(IniReadString(DefaultIniPath(), "LOGIN", "eWebserverUserPW"),
            *Base64_Encode("pw \xC3\xA9!"));
  LoadLoginCredentials(id, pw);
  EXPECT_EQ(id, "user01");
  EXPECT_EQ(pw, "pw \xC3\xA9!");
  // Saving the settings after the credentials must not drop the login keys.
  SaveDefaultIni();
  LoadLoginCredentials(id, pw);
  EXPECT_EQ(id, "user01");
  MainDir.clear();
}

TEST(LoginCredentials, TextTheEncodingCannotHoldIsNotSavedAndNothingIsHalfWritten) {
  TTempFolder tmp;
  MainDir = tmp.Path() + "/";
  ASSERT_TRUE(SaveLoginCredentials("old", "secret"));
  std::string before;
  ASSERT_TRUE(ReadWholeFile(DefaultIniPath(), before));
  // If Base64_Encode refuses either value, SaveLoginCredentials returns false with a reason, even
  // when only the password is refused. The file must stay byte for byte as it was, and no
  // temporary file may be left beside it.
  const std::pair<const char*, const char*> refused[] = {
      {"\xEA\xB4\x80\xEB\xA6\xAC\xEC\x9E\x90", "pw"},  // 관리자
      {"new", "\xEB\xB9\x84\xEB\xB2\x88"},             // 비번: only the password
      {"new", "pw\xE2\x82\xAC"},                       // euro sign
  };
  for (auto [id, pw] : refused) {
    std::string why;
    EXPECT_FALSE(SaveLoginCredentials(id, pw, &why)) << id << " / " << pw;
    EXPECT_NE(why.find("저장하지 않았습니다"), std::string::npos) << why;
  }
  std::string after;
  ASSERT_TRUE(ReadWholeFile(DefaultIniPath(), after));
  EXPECT_EQ(after, before);
  EXPECT_EQ(ListFolder(tmp.Path()).size(), 1u) << "no temporary file left";

  // A file that cannot be written is reported too.
  MainDir = tmp / "missing/";
  std::string why;
  EXPECT_FALSE(SaveLoginCredentials("a", "b", &why));
  EXPECT_NE(why.find(DefaultIniPath()), std::string::npos) << why;
  MainDir.clear();
}

TEST(LoginCredentials, AFileHoldingThemIsReadableByItsOwnerOnly) {
  struct TCase {
    const char* name;
    int existing;    // the file's mode before, or -1: no file
    bool hadLogin;   // the file held credentials before
    bool saveLogin;  // SaveLoginCredentials, else SaveDefaultIni
    mode_t expected;
  };
  // A file holding credentials ends up 0600 unless it was already stricter, as 0400 stays. A file
  // without them keeps its mode, and a new settings-only file follows the umask.
  const TCase cases[] = {
      {"new file, sign-in", -1, false, true, 0600},
      {"world-readable file, sign-in", 0644, false, true, 0600},
      {"group-readable file, sign-in", 0640, false, true, 0600},
      {"stricter file, sign-in", 0400, false, true, 0400},
      {"older file holding them, closing", 0644, true, false, 0600},
      {"new file, closing", -1, false, false, 0644},
      {"file without them, closing", 0664, false, false, 0664},
      {"private file without them, closing", 0600, false, false, 0600},
  };
  // umask is fixed at 022 so the new settings-only file comes out 0644 whatever the caller's mask.
  // The old mask is restored at the end.
  const mode_t previousMask = umask(022);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempFolder tmp;
    MainDir = tmp.Path() + "/";
    const std::string ini = DefaultIniPath();
    if (c.existing >= 0) {
      ASSERT_TRUE(IniWriteString(ini, "CONFIG", "r207ePerspectEyeHgt", ""));
      if (c.hadLogin) {
        ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserPW", "OG"));
      }
      ASSERT_EQ(chmod(ini.c_str(), static_cast<mode_t>(c.existing)), 0);
    }
    if (c.saveLogin) {
      ASSERT_TRUE(SaveLoginCredentials("id", "pw"));
    } else {
      SaveDefaultIni();
    }
    EXPECT_EQ(ModeOf(ini), c.expected) << std::oct << ModeOf(ini);
    // A new file written only by SaveLoginCredentials never received the CONFIG key, so that check
    // is skipped for it.
    if (c.existing >= 0 || !c.saveLogin) {  // the other setting is still there
      EXPECT_EQ(IniReadString(ini, "CONFIG", "r207ePerspectEyeHgt", "none"), "");
    }
  }
  umask(previousMask);
  MainDir.clear();
}

TEST(CmpStrsSort, OrdinalCaseSensitiveOrder) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // The comparison is by byte and case-sensitive, returning -1, 0 or 1. Uppercase comes before '_'
  // and '_' before lowercase. A prefix comes before the longer string, digits carry no numeric
  // order so "file10" precedes "file9", and UTF-8 Korean comes after ASCII because its bytes are
  // above 0x7F.
  const Case cases[] = {
      {"a", "b", -1}, {"b", "a", 1},           {"a.pdf", "a.pdf", 0}, {"B", "a", -1},
      {"a", "A", 1},  {"Zeta", "alpha", -1},   {"ab", "a", 1},        {"", "a", -1},
      {"가", "z", 1}, {"file10", "file9", -1}, {"a_b", "aB", 1},
  };
  for (const auto& c : cases) {
    TStrs a(c.a), b(c.b);
    EXPECT_EQ(CmpStrsSort(&a, &b), c.expected) << c.a << " vs " << c.b;
  }

  TStrsList list;
  for (const char* n : {"b.kx5", "B.kx5", "a.kx5", "_x.kx5", "A.kx5", "도면.kx5"})
    list.push_back(std::make_unique<TStrs>(n));
  // SortStrs must order the list by the same comparison as CmpStrsSort.
  SortStrs(list);
  std::vector<std::string> names;
  for (auto& e : list) names.push_back(e->s);
  EXPECT_EQ(names,
            (std::vector<std::string>{"A.kx5", "B.kx5", "_x.kx5", "a.kx5", "b.kx5", "도면.kx5"}));
  EXPECT_EQ(list[0]->dis, 0);
}

}  // namespace
