/*
 * Checks the platform layer: INI files read and written both on disk and as text in memory, the
 * check for whether a file is being written elsewhere, folder listing and removal that never
 * follow links, ASCII-only case folding, the documents-folder lookup and tick counts. The file
 * tests each work inside their own TTempFolder. WriteText and ReadText move raw bytes, so line
 * ends and byte order marks stay exactly as given. Tests needing another user run their checks in
 * a child via RunAsUser and read the outcome from its exit code: 64 means the user change failed
 * and 66 that a precondition did not hold, and both skip rather than fail.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/AsciiCase.h"
#include "platform/ExclusiveOpen.h"
#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/TickCount.h"
#include "tests/platform/OtherUser.h"
#include "tests/platform/SingleByteLocale.h"
#include "tests/platform/TempFolder.h"
#include "tests/platform/WriterProcess.h"

namespace {

// Binary mode keeps "\r\n" and stray carriage returns exactly as the test wrote them.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Returns the file's whole contents, for byte-exact comparisons.
std::string ReadText(const std::string& path) {
  std::string s;
  ReadWholeFile(path, s);
  return s;
}

// --- INI file ---

TEST(Ini, MissingFileSectionOrKeyReadsAsDefault) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  // A missing file gives the default, the empty string unless one is passed, and reading leaves no
  // file behind.
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "");
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID", "x"), "x");
  EXPECT_FALSE(FileExists(ini)) << "reading must not create the file";

  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM9Z"));
  // Once a file exists, another key in the same section and the same key in another section still
  // fall back to the default.
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserPW"), "");
  EXPECT_EQ(IniReadString(ini, "CONFIG", "eWebserverUserID"), "");
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "OM9Z");
}

TEST(Ini, WritesCreateUpdateAndAppendInPlace) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM9Z"));
  // A new file holds just the section header and the key, each ending in "\n".
  EXPECT_EQ(ReadText(ini), "[LOGIN]\neWebserverUserID=OM9Z\n");
  // A new section is appended after a blank line. A new key goes right after the last key of its
  // section, ahead of the blank line. An existing key is changed in place.
  ASSERT_TRUE(IniWriteString(ini, "CONFIG", "r207ePerspectEyeHgt", ""));
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserPW", "OG"));
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM8"));
  EXPECT_EQ(ReadText(ini),
            "[LOGIN]\neWebserverUserID=OM8\neWebserverUserPW=OG\n\n"
            "[CONFIG]\nr207ePerspectEyeHgt=\n");
  // A key stored with an empty value reads as empty, not as the default.
  EXPECT_EQ(IniReadString(ini, "CONFIG", "r207ePerspectEyeHgt", "none"), "");
}

TEST(Ini, HandEditedFilesStillRead) {
  struct Case {
    const char* name;
    std::string text;
  };
  // Each case stores the same value in a different hand-written layout: spaces and tabs around
  // names and values, CRLF ends, a missing final line end, comments, spaces inside the brackets,
  // other letter case, a UTF-8 byte order mark, and the same key in an earlier section, which must
  // not be taken.
  const Case cases[] = {
      {"plain", "[LOGIN]\neWebserverUserID=OM9Z\n"},
      {"spaces around =", "[LOGIN]\n  eWebserverUserID   =   OM9Z  \n"},
      {"CRLF", "[LOGIN]\r\neWebserverUserID=OM9Z\r\n"},
      {"no final line end", "[LOGIN]\neWebserverUserID=OM9Z"},
      {"comments, blank lines, tabs",
       "; written by hand\n\n# another comment\n[ LOGIN ]\n\n\teWebserverUserID\t= OM9Z\n\n"},
      {"other case of names", "[login]\nEWEBSERVERUSERID=OM9Z\n"},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[LOGIN]\r\neWebserverUserID=OM9Z\r\n"},
      {"key in an earlier section first",
       "[CONFIG]\neWebserverUserID=wrong\n[LOGIN]\nother=1\neWebserverUserID=OM9Z\n"},
  };
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  for (const auto& c : cases) {
    WriteText(ini, c.text);
    EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "OM9Z") << c.name;
  }
}

TEST(Ini, WritingIntoAHandEditedFileKeepsItsLines) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  // The rewritten line loses its surrounding spaces. Both the rewritten line and the appended one
  // take the file's "\r\n" ends. The blank line before [OTHER] stays after the new key.
  WriteText(ini, "; keep me\r\n[LOGIN]\r\n eWebserverUserID = old \r\n\r\n[OTHER]\r\nx=1\r\n");
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM9Z"));
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserPW", "OG"));
  EXPECT_EQ(ReadText(ini),
            "; keep me\r\n[LOGIN]\r\neWebserverUserID=OM9Z\r\neWebserverUserPW=OG\r\n\r\n"
            "[OTHER]\r\nx=1\r\n");
}

TEST(Ini, LinesAWriteDoesNotTouchStayByteForByte) {
  // A byte order mark, a comment, mixed line ends and a stray carriage return:
  // writing one value must not change how any other line reads.
  const std::string text =
      "\xEF\xBB\xBF; saved by hand\r\n[LOGIN]\r\neWebserverUserID=OM9Z\r\nnote=a\r\r\n"
      "[CONFIG]\nr207ePerspectEyeHgt=\n";
  std::string written = text;
  // The in-memory form takes the text and the list of values to write. The new key goes after the
  // line "note=a\r\r\n" and ends in "\r\n", while the CONFIG lines keep their bare "\n".
  ASSERT_TRUE(IniTextWriteValues(written, {{"LOGIN", "eWebserverUserPW", "OG"}}));
  EXPECT_EQ(written,
            "\xEF\xBB\xBF; saved by hand\r\n[LOGIN]\r\neWebserverUserID=OM9Z\r\nnote=a\r\r\n"
            "eWebserverUserPW=OG\r\n[CONFIG]\nr207ePerspectEyeHgt=\n");
  // The stray carriage return on the note line reads the same before and after the write.
  EXPECT_EQ(IniTextReadString(written, "LOGIN", "note"), IniTextReadString(text, "LOGIN", "note"));
  std::string again = written;
  // Writing a value that is already there leaves the text byte for byte the same.
  ASSERT_TRUE(IniTextWriteValues(again, {{"LOGIN", "eWebserverUserPW", "OG"}}));
  EXPECT_EQ(again, written);
}

TEST(Ini, ValuesReadBackAtMost2047Characters) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  // 3000 characters are stored whole but read back cut to 2047.
  const std::string ascii(3000, 'x');
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "a", ascii));
  EXPECT_EQ(IniReadString(ini, "LOGIN", "a"), std::string(2047, 'x'));
  EXPECT_NE(ReadText(ini).find(ascii), std::string::npos) << "the file keeps the whole value";

  // Exactly 2047 characters come back whole.
  const std::string exact(2047, 'y');
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "b", exact));
  EXPECT_EQ(IniReadString(ini, "LOGIN", "b"), exact);

  // Characters, not bytes: a Korean syllable is 3 bytes and is never split.
  std::string korean;
  // 2100 three-byte syllables are stored. The read returns the first 2047 of them, 6141 bytes,
  // never a partial syllable.
  for (int i = 0; i < 2100; ++i) korean += "가";
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "c", korean));
  EXPECT_EQ(IniReadString(ini, "LOGIN", "c"), korean.substr(0, 2047 * 3));
}

TEST(Ini, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM9Z"));
  const std::string before = ReadText(ini);
  // A reader that opened the old file keeps seeing all of it: the new contents
  // go to a new file that is renamed over the old one, never written in place.
  std::ifstream oldReader(ini, std::ios::binary);
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", std::string(500, 'Z')));
  std::string seen((std::istreambuf_iterator<char>(oldReader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, before);
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), std::string(500, 'Z'));
  // Only Default.ini remains in the folder, so no temporary file is left after the rename.
  auto entries = ListFolder(tmp.Path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "Default.ini");
}

// A settings file that exists but cannot be read is never rewritten from
// scratch: that would lose every key but the one written. Root reads any file,
// so the write runs in a child that has dropped to another user.
TEST(Ini, AnUnreadableFileIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "eWebserverUserID", "OM9Z"));
  // Anyone may create files in the folder, but the settings file itself is write-only, so the
  // dropped user can write it but not read it.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0777), 0);
  ASSERT_EQ(chmod(ini.c_str(), 0222), 0);

  const int code = RunAsUser([&] {
    // 66 means the file was still readable, so the case cannot be tested. Otherwise the exit code
    // is 1 if the write was accepted and 0 if it was refused.
    if (access(ini.c_str(), R_OK) == 0) return 66;
    return IniWriteString(ini, "CONFIG", "r207ePerspectEyeHgt", "") ? 1 : 0;
  });
  // -1 from RunAsUser fails the test outright rather than skipping it.
  ASSERT_NE(code, -1);
  if (code == 64) GTEST_SKIP() << "cannot change to another user here";
  if (code == 66) GTEST_SKIP() << "the file stayed readable";
  EXPECT_EQ(code, 0) << "the write into an unreadable file was accepted";
  // Root can still read the file, and the original key is intact.
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "OM9Z");
}

TEST(Ini, RefusesWhatCannotBeStoredOnOneLine) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "k", "v"));
  const std::string before = ReadText(ini);
  // Each input is refused: a line feed or carriage return in the value, ']' in the section name,
  // '=' in the key, an empty key, an empty section. After all of them the file is unchanged.
  EXPECT_FALSE(IniWriteString(ini, "LOGIN", "k", "two\nlines"));
  EXPECT_FALSE(IniWriteString(ini, "LOGIN", "k", "cr\r"));
  EXPECT_FALSE(IniWriteString(ini, "LO]GIN", "k", "v"));
  EXPECT_FALSE(IniWriteString(ini, "LOGIN", "a=b", "v"));
  EXPECT_FALSE(IniWriteString(ini, "LOGIN", "", "v"));
  EXPECT_FALSE(IniWriteString(ini, "", "k", "v"));
  EXPECT_EQ(ReadText(ini), before);
}

TEST(Ini, SeveralValuesAreWrittenTogetherOrNotAtAll) {
  TTempFolder tmp;
  const std::string ini = tmp / "Default.ini";
  // Three values in two sections go into the file in one write.
  ASSERT_TRUE(IniWriteValues(ini, {{"LOGIN", "eWebserverUserID", "OM9Z"},
                                   {"LOGIN", "eWebserverUserPW", "OG"},
                                   {"CONFIG", "r207ePerspectEyeHgt", ""}}));
  EXPECT_EQ(ReadText(ini),
            "[LOGIN]\neWebserverUserID=OM9Z\neWebserverUserPW=OG\n\n[CONFIG]\n"
            "r207ePerspectEyeHgt=\n");
  // The second value has a line feed, so the whole batch is refused and the first value is not
  // applied either.
  EXPECT_FALSE(IniWriteValues(
      ini, {{"LOGIN", "eWebserverUserID", "OM8"}, {"LOGIN", "eWebserverUserPW", "two\nlines"}}));
  EXPECT_EQ(IniReadString(ini, "LOGIN", "eWebserverUserID"), "OM9Z");

  // Owner-only access: a new file is 0600, an existing one loses group and other bits.
  const std::string priv = tmp / "private.ini";
  // facOwnerOnly on a new file gives mode 0600.
  ASSERT_TRUE(IniWriteString(priv, "LOGIN", "k", "v", facOwnerOnly));
  struct stat st {};
  ASSERT_EQ(stat(priv.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // On an existing file, facOwnerOnly clears the group and other bits and keeps the owner's: 0754
  // becomes 0700.
  ASSERT_EQ(chmod(ini.c_str(), 0754), 0);
  ASSERT_TRUE(IniWriteString(ini, "LOGIN", "k", "v", facOwnerOnly));
  ASSERT_EQ(stat(ini.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST(Ini, WriteIntoAMissingFolderFails) {
  TTempFolder tmp;
  // Missing parent folders are not created, so the write fails.
  EXPECT_FALSE(IniWriteString(tmp / "no/such/Default.ini", "LOGIN", "k", "v"));
}

// --- Exclusive open ---

TEST(ExclusiveOpen, MissingFileOrFolderIsMissing) {
  TTempFolder tmp;
  // A folder counts as missing, just like an absent file.
  EXPECT_EQ(TestExclusiveRead(tmp / "nothing.pdf"), exrMissing);
  EXPECT_EQ(TestExclusiveRead(tmp.Path()), exrMissing);
}

TEST(ExclusiveOpen, BusyWhileAnotherProcessWritesFreeAfterItCloses) {
  TTempFolder tmp;
  const std::string file = tmp / "capture.pdf";
  // The file is written and closed here, so no one holds it and it is free.
  WriteText(file, "%PDF");
  EXPECT_EQ(TestExclusiveRead(file), exrFree);

  // Every open mode that allows writing must make the file busy. The /proc scan, looked up by
  // device and inode, must agree both while the writer holds the file and after it closes.
  for (int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND}) {
    TWriterProcess writer;
    ASSERT_TRUE(writer.Start(file, flags));
    EXPECT_EQ(TestExclusiveRead(file), exrBusy) << "flags " << flags;
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_TRUE(IsOpenForWritingByScan(st.st_dev, st.st_ino)) << "flags " << flags;

    writer.Stop();
    EXPECT_EQ(TestExclusiveRead(file), exrFree) << "flags " << flags;
    EXPECT_FALSE(IsOpenForWritingByScan(st.st_dev, st.st_ino)) << "flags " << flags;
  }
}

TEST(ExclusiveOpen, AReaderElsewhereDoesNotMakeItBusy) {
  TTempFolder tmp;
  const std::string file = tmp / "capture.pdf";
  WriteText(file, "%PDF");
  // Another process holding the file read-only does not make it busy.
  TWriterProcess reader;
  ASSERT_TRUE(reader.Start(file, O_RDONLY));
  EXPECT_EQ(TestExclusiveRead(file), exrFree);
}

TEST(ExclusiveOpen, OurOwnWriteHandleMakesItBusy) {
  TTempFolder tmp;
  const std::string file = tmp / "download.kx5";
  // An open write stream in this same process also makes the file busy until it is closed.
  std::ofstream out(file, std::ios::binary);
  out << "partial";
  out.flush();
  EXPECT_EQ(TestExclusiveRead(file), exrBusy);
  out.close();
  EXPECT_EQ(TestExclusiveRead(file), exrFree);
}

// Without the right to a lease (another user's file, no CAP_LEASE) the check
// falls back to looking for writers in /proc. Runs the checks in a child that
// has dropped root; the exit code is a mask of the checks that failed.
TEST(ExclusiveOpen, WithoutLeaseRightsFindsWritersOfOurOwnInProc) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
  TTempFolder tmp;
  const std::string file = tmp / "shared.pdf";
  WriteText(file, "%PDF");
  // The folder is open for others to enter and the file is writable by all, so the dropped user
  // can reach and write it.
  ASSERT_EQ(chmod(tmp.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(file.c_str(), 0666), 0);

  const int code = RunAsUser([&] {
    // Changing user made this process undumpable, which hides its /proc/PID/fd
    // even from itself; a freshly started program of that user is dumpable.
    prctl(PR_SET_DUMPABLE, 1);
    // 66 means the dropped user still cannot write the file, so the case cannot be tested.
    if (access(file.c_str(), W_OK) != 0) return 66;
    int failed = 0;
    int fd = open(file.c_str(), O_RDONLY);
    // Bit 1: the lease on another user's file must be refused, and with EACCES.
    if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0 || errno != EACCES) failed |= 1;
    close(fd);
    if (TestExclusiveRead(file) != exrFree) failed |= 2;
    TWriterProcess writer;
    // 65 is not among the skip codes, so a writer that fails to start fails the expectation below.
    if (!writer.Start(file, O_WRONLY)) return 65;
    if (TestExclusiveRead(file) != exrBusy) failed |= 4;
    writer.Stop();
    if (TestExclusiveRead(file) != exrFree) failed |= 8;
    return failed;
  });
  ASSERT_NE(code, -1);
  if (code == 64) GTEST_SKIP() << "cannot change to another user here";
  if (code == 66) GTEST_SKIP() << "the temporary folder is closed to other users";
  // The message spells out what each bit of the failure mask means.
  EXPECT_EQ(code, 0)
      << "1: lease not refused, 2: free file busy, 4: writer missed, 8: busy after close";
}

// --- Folders ---

TEST(Files, RemoveTreeDeletesLinksButNeverWhatTheyPointTo) {
  TTempFolder tmp;
  const std::string outside = tmp / "outside";
  const std::string cache = tmp / "cache";
  // The outside tree holds files that must survive. The cache gets nested folders, a link to a
  // folder, a link to a file and a dangling link.
  ASSERT_TRUE(CreateFolder(outside + "/deep"));
  WriteText(outside + "/keep.txt", "keep");
  WriteText(outside + "/deep/keep2.txt", "keep");
  ASSERT_TRUE(CreateFolder(cache + "/a/b/c"));
  WriteText(cache + "/top.bin", "1");
  WriteText(cache + "/a/mid.bin", "2");
  WriteText(cache + "/a/b/c/leaf.bin", "3");
  ASSERT_EQ(symlink(outside.c_str(), (cache + "/a/link-to-folder").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/keep.txt").c_str(), (cache + "/link-to-file").c_str()), 0);
  ASSERT_EQ(symlink("/nonexistent/target", (cache + "/a/b/dangling").c_str()), 0);

  // The listing order is not fixed, so entries are sorted by name. Links are listed as links
  // rather than followed: the file link is fekLink, not fekFile.
  auto kinds = ListFolder(cache);
  std::sort(kinds.begin(), kinds.end(), [](auto& x, auto& y) { return x.Name < y.Name; });
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[0].Kind, fekFolder);  // a
  EXPECT_EQ(kinds[1].Kind, fekLink);    // link-to-file
  EXPECT_EQ(kinds[2].Kind, fekFile);    // top.bin
  EXPECT_EQ(kinds[2].Size, 1u);

  // false empties the folder and keeps it. Nothing behind the folder link or the file link is
  // deleted.
  EXPECT_TRUE(RemoveTree(cache, false));
  EXPECT_TRUE(DirectoryExists(cache));
  EXPECT_TRUE(ListFolder(cache).empty());
  EXPECT_EQ(ReadText(outside + "/keep.txt"), "keep");
  EXPECT_EQ(ReadText(outside + "/deep/keep2.txt"), "keep");

  CreateFolder(cache + "/x");
  // true removes the folder itself as well.
  EXPECT_TRUE(RemoveTree(cache, true));
  EXPECT_FALSE(DirectoryExists(cache));
  EXPECT_TRUE(DirectoryExists(outside + "/deep"));
  // Removing a folder that is already gone returns false.
  EXPECT_FALSE(RemoveTree(cache, true)) << "a missing folder is reported";
}

TEST(Files, DeleteFileRemovesFilesAndLinksNotFolders) {
  TTempFolder tmp;
  WriteText(tmp / "f", "x");
  ASSERT_EQ(symlink((tmp / "f").c_str(), (tmp / "l").c_str()), 0);
  CreateFolder(tmp / "d");
  // Deleting a link leaves its target in place.
  EXPECT_TRUE(DeleteFile(tmp / "l"));
  EXPECT_TRUE(FileExists(tmp / "f"));
  EXPECT_TRUE(DeleteFile(tmp / "f"));
  EXPECT_FALSE(FileExists(tmp / "f"));
  // A folder is refused and stays.
  EXPECT_FALSE(DeleteFile(tmp / "d"));
  EXPECT_TRUE(DirectoryExists(tmp / "d"));
}

// --- Letter case ---

TEST(AsciiCase, FoldsAsciiLettersOnlyWhateverTheLocale) {
  struct TCase {
    const char* text;
    const char* lower;
    const char* upper;
  };
  // Only A-Z and a-z change. The characters just outside those ranges and every byte from 0x80 up,
  // whether UTF-8 or Latin-1, pass through unchanged.
  const TCase cases[] = {
      {"$Recycle.Bin", "$recycle.bin", "$RECYCLE.BIN"},
      {"Plan.Kx5", "plan.kx5", "PLAN.KX5"},
      {"@AZ[`az{", "@az[`az{", "@AZ[`AZ{"},  // the neighbours of the letters
      {"\xC3\x89t\xC3\xA9.pdf", "\xC3\x89t\xC3\xA9.pdf", "\xC3\x89T\xC3\xA9.PDF"},  // Été.pdf
      {"\xC9\xE9Zz", "\xC9\xE9zz", "\xC9\xE9ZZ"},  // Latin-1 bytes stay
      {"", "", ""},
  };
  const auto check = [&] {
    for (const TCase& c : cases) {
      EXPECT_EQ(AsciiLower(c.text), c.lower) << c.text;
      EXPECT_EQ(AsciiUpper(c.text), c.upper) << c.text;
      EXPECT_TRUE(SameTextAscii(c.lower, c.upper)) << c.text;
    }
    // 0xC9 and 0xE9 are different bytes for the comparison, even where the locale pairs them as
    // letters.
    EXPECT_FALSE(SameTextAscii("\xC9", "\xE9"));
    EXPECT_FALSE(SameTextAscii("a", "ab"));
    EXPECT_TRUE(StartsTextAscii("HTTP://x", "http:"));
    EXPECT_FALSE(StartsTextAscii("ht", "http"));
    EXPECT_TRUE(EndsTextAscii("drawing.KX5", ".kx5"));
    // A name in multi-byte characters ending in ".kx" does not match the longer suffix ".kx5".
    EXPECT_FALSE(EndsTextAscii("\xEB\x8F\x84\xEB\xA9\xB4.kx", ".kx5"));
  };
  // The checks run once in the starting locale and again under a single-byte locale, to show the
  // results do not depend on the locale.
  check();
  TSingleByteLocale latin1;
  ASSERT_TRUE(latin1.Active()) << "localedef could not build a single-byte locale";
  // This shows the locale really folds 0xC9 to 0xE9. Without that, the second run would prove
  // nothing.
  ASSERT_EQ(std::tolower(0xC9), 0xE9) << "the locale folds Latin-1 letters";
  check();
}

// --- Documents folder ---

class DocumentsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only variables that were set are saved, so TearDown can restore them exactly.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME"})
      if (const char* s = std::getenv(v)) FSaved.emplace_back(v, s);
    // Both variables point into the temporary folder, so DocumentsFolder reads a user-dirs.dirs
    // file that the test controls.
    setenv("HOME", FTmp.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (FTmp / "config").c_str(), 1);
    CreateFolder(FTmp / "config");
  }
  void TearDown() override {
    // Unsetting first means a variable that was absent before the test stays absent afterwards.
    unsetenv("HOME");
    unsetenv("XDG_CONFIG_HOME");
    for (auto& [k, v] : FSaved) setenv(k.c_str(), v.c_str(), 1);
  }
  TTempFolder FTmp;
  std::vector<std::pair<std::string, std::string>> FSaved;
};

TEST_F(DocumentsFolderTest, ReadsTheUserDirsFileElseHomeDocuments) {
  const std::string home = FTmp.Path();
  struct Case {
    const char* dirs;  // user-dirs.dirs contents, nullptr for no file
    std::string expected;
  };
  // The cases cover: no file, giving home/Documents; $HOME expanded; other keys, comments and
  // leading spaces skipped, with a trailing slash dropped; escaped quotes undone under CRLF; $HOME
  // alone; a relative path rejected in favour of the default; and a file with no documents key,
  // which also gives the default.
  const Case cases[] = {
      {nullptr, home + "/Documents"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/문서\"\n", home + "/문서"},
      {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n  XDG_DOCUMENTS_DIR=\"/data/docs/\"\n",
       "/data/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\r\n", home + "/My \"Docs\""},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", home},
      {"XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents"},
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", home + "/Documents"},
  };
  for (const auto& c : cases) {
    // Each case starts from no file, so one case's contents cannot leak into the next.
    DeleteFile(FTmp / "config/user-dirs.dirs");
    if (c.dirs) WriteText(FTmp / "config/user-dirs.dirs", c.dirs);
    EXPECT_EQ(DocumentsFolder(), c.expected) << (c.dirs ? c.dirs : "(no file)");
  }
}

TEST(TickCount, Advances) {
  const auto t0 = GetTickCount64();
  // The 32-bit count can wrap. Casting the difference to uint32_t still gives the elapsed
  // milliseconds across a wrap.
  const auto s0 = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(GetTickCount64() - t0, 30u);
  EXPECT_GE(static_cast<std::uint32_t>(GetTickCount() - s0), 30u);
}

}  // namespace
