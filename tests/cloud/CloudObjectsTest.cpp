// Cloud objects, the dictionary, local file gathering, the settings, and the
// parsing of S3 answers. No server needed.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "CloudTestSupport.h"
#include "cloud/AmazonPopulator.h"
#include "cloud/S3Client.h"
#include "cloud/S3Xml.h"
#include "cloud/SubCloud.h"

namespace {

// Add refuses a name already present; a reference taken from Find keeps its entry alive after
// Clear, while the dictionary itself no longer finds that name.
TEST(CloudFiles, HeldEntrySurvivesRefillAndDuplicatesAreRefused) {
  TCloudFiles files;
  auto user = std::make_shared<TCloudFile>("id_pw", "7kx3-user", "", cftFolder);
  ASSERT_TRUE(files.Add("id_pw", user));
  EXPECT_FALSE(files.Add("id_pw", std::make_shared<TCloudFile>("id_pw", "b", "", cftFile)));
  // This name differs from id_pw only in case and is accepted, so names are compared
  // case-sensitively.
  EXPECT_TRUE(files.Add("ID_PW", std::make_shared<TCloudFile>("ID_PW", "b", "", cftFile)));
  TCloudFileRef held = files.Find("id_pw");
  files.Clear();
  files.Add("other", std::make_shared<TCloudFile>("other", "b", "", cftFile));
  EXPECT_EQ(held->Container, "7kx3-user");
  EXPECT_EQ(held->Name, "id_pw");
  EXPECT_EQ(held->FileType, cftFolder);
  EXPECT_EQ(files.Find("id_pw"), nullptr);
  // Only the entry added after Clear is counted.
  EXPECT_EQ(files.Count(), 1u);
}

// GetNestedLocalFiles lists files only, each with its folder path and name apart. Hidden files are
// kept, hidden folders such as .git and the $RECYCLE.BIN folder are not entered, and an empty
// folder adds nothing.
TEST(LocalFiles, NestedFilesComeFolderByFolderSkippingHiddenFoldersAndRecycleBin) {
  TScratchDir dir;
  dir.Write("scan/a.pdf", "12345");
  dir.Write("scan/.hidden.pdf", "h");
  dir.Write("scan/sub/b.pdf", "b");
  dir.Write("scan/$RECYCLE.BIN/gone.pdf", "x");
  dir.Write("scan/.git/gone.pdf", "x");
  std::filesystem::create_directories(dir.Path() + "scan/empty");

  std::vector<TLocalFile> list;
  GetNestedLocalFiles(TLocalFile("scan", dir.Path(), lftDirectory), list);
  std::vector<std::string> got;
  for (const auto& f : list) {
    EXPECT_EQ(f.FileType, lftFile);
    // Path starts with the scratch folder, so cutting its length off and adding Name gives a
    // relative path such as scan/sub/b.pdf.
    got.push_back(f.Path.substr(dir.Path().size()) + f.Name);
  }
  ASSERT_EQ(got.size(), 3u);
  // Files of a folder before those of its subfolders; order within a folder is the file system's.
  EXPECT_EQ(got.back(), "scan/sub/b.pdf");
  EXPECT_NE(std::find(got.begin(), got.end(), "scan/a.pdf"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), "scan/.hidden.pdf"), got.end());

  auto a = std::find_if(list.begin(), list.end(), [](auto& f) { return f.Name == "a.pdf"; });
  // SizeGB is decimal: 5 bytes are 5 / 10^9 = 5e-9.
  EXPECT_DOUBLE_EQ(a->SizeGB, 5e-9);
  EXPECT_NE(a->Time, 0);

  list.clear();
  // A folder that does not exist, and an entry that is a file rather than a directory, both add
  // nothing rather than failing.
  GetNestedLocalFiles(TLocalFile("missing", dir.Path(), lftDirectory), list);
  GetNestedLocalFiles(TLocalFile("a.pdf", dir.Path() + "scan/", lftFile), list);
  EXPECT_TRUE(list.empty());
}

// BytesToGB divides by 10^9, so 3 << 30 = 3,221,225,472 bytes is 3.221225472. PackDosTime puts the
// date in the high 16 bits and the time in the low 16, in the DOS layout.
TEST(LocalFiles, SizesAndTimes) {
  EXPECT_DOUBLE_EQ(BytesToGB(1500000000), 1.5);
  EXPECT_DOUBLE_EQ(BytesToGB(int64_t{3} << 30), 3.221225472);
  std::tm tm{};
  tm.tm_year = 2020 - 1900;
  tm.tm_mon = 5;  // June
  tm.tm_mday = 15;
  tm.tm_hour = 13;
  tm.tm_min = 45;
  tm.tm_sec = 31;
  // -1 lets mktime decide daylight saving, so the local 13:45:31 that was set comes back in the
  // packed fields.
  tm.tm_isdst = -1;
  uint32_t packed = static_cast<uint32_t>(PackDosTime(std::mktime(&tm)));
  // The year counts from 1980 (2020 is 40) and the month from 1, so tm_mon 5 is stored as 6.
  EXPECT_EQ(packed >> 16, (40u << 9) | (6u << 5) | 15u);
  // The seconds field holds two-second units, so 31 seconds are stored as 15.
  EXPECT_EQ(packed & 0xFFFF, (13u << 11) | (45u << 5) | 15u);
}

// ByteContent returns nothing for a null or empty stream, and reads from the start even after the
// position moved: after get() took the a, it still returns abc.
TEST(LocalFiles, ByteContentReadsFromTheStart) {
  EXPECT_TRUE(ByteContent(nullptr).empty());
  std::istringstream empty("");
  EXPECT_TRUE(ByteContent(&empty).empty());
  std::istringstream s("abc");
  s.get();
  std::vector<uint8_t> bytes = ByteContent(&s);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
}

// A connection takes the Amazon settings, and writes its account name and key into them, only when
// the provider name is exactly Amazon. With amazon in lower case it holds no settings and leaves
// the stored account as it was, and GetPopulator returns null for it as for a null connection.
TEST(CloudConnection, AmazonSelectsTheSharedSettings) {
  TAmazonConnectionInfo settings;
  EXPECT_EQ(settings.Protocol, "http");
  EXPECT_FALSE(settings.UseDefaultEndpoints);
  TCloudConnection conn("NAME", "KEY", "Amazon", &settings);
  EXPECT_EQ(conn.Connection(), &settings);
  EXPECT_EQ(settings.AccountName(), "NAME");
  EXPECT_EQ(settings.AccountKey(), "KEY");
  // The populator starts at the bucket's root: bucket and container are the bucket given, and the
  // path is empty.
  auto pop = GetPopulator(&conn, "7kx3-user");
  ASSERT_NE(pop, nullptr);
  EXPECT_EQ(pop->GetPrjBucket(), "7kx3-user");
  EXPECT_EQ(pop->GetContainer(), "7kx3-user");
  EXPECT_EQ(pop->GetPath(), "");

  TCloudConnection other("N2", "K2", "amazon", &settings);
  EXPECT_EQ(other.Connection(), nullptr);
  EXPECT_EQ(settings.AccountName(), "NAME");
  EXPECT_EQ(GetPopulator(&other, "b"), nullptr);
  EXPECT_EQ(GetPopulator(nullptr, "b"), nullptr);
}

// Region is the part after s3. or s3- in an amazonaws.com host; the bare global host and any other
// endpoint, such as a local one, fall back to ap-northeast-2.
TEST(CloudConnection, RegionComesFromTheEndpoint) {
  TAmazonConnectionInfo s;
  const std::pair<const char*, const char*> cases[] = {
      {"s3.ap-northeast-2.amazonaws.com", "ap-northeast-2"},
      {"s3.eu-west-1.amazonaws.com", "eu-west-1"},
      {"s3-us-west-2.amazonaws.com", "us-west-2"},
      {"localhost:8080", "ap-northeast-2"},
      {"s3.amazonaws.com", "ap-northeast-2"},
  };
  for (auto [endpoint, region] : cases) {
    s.StorageEndpoint = endpoint;
    EXPECT_EQ(s.Region(), region) << endpoint;
  }
}

// NormalisePath drops one leading slash and ends a non-empty result with a slash, so / becomes
// empty and // keeps its second slash.
TEST(AmazonPopulator, SetPathNormalisesThePrefix) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""}, {"a/b", "a/b/"}, {"a/b/", "a/b/"}, {"/a", "a/"}, {"/", ""}, {"//", "/"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(TAmazonPopulator::NormalisePath(in), out) << in;
}

// The namespace and XML header are accepted, &amp; becomes &, a size beyond 32 bits is read whole,
// and name bytes outside ASCII pass through unchanged.
TEST(S3Xml, BucketListingWithPrefixesSizesAndMarker) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<ListBucketResult xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<Name>b</Name><Prefix>a/</Prefix><Marker></Marker><NextMarker>a/z</NextMarker>"
      "<IsTruncated>true</IsTruncated>"
      "<Contents><Key>a/&amp;x.pdf</Key><Size>3221225472</Size></Contents>"
      "<Contents><Key>a/\xEB\x8F\x84.kx5</Key><Size>0</Size></Contents>"
      "<CommonPrefixes><Prefix>a/sub/</Prefix></CommonPrefixes>"
      "</ListBucketResult>";
  TS3ListResult r;
  ASSERT_TRUE(S3Xml::ParseListBucketResult(xml, r));
  ASSERT_EQ(r.Objects.size(), 2u);
  EXPECT_EQ(r.Objects[0].Key, "a/&x.pdf");
  EXPECT_EQ(r.Objects[0].Size, int64_t{3} << 30);
  EXPECT_EQ(r.Objects[1].Key, "a/\xEB\x8F\x84.kx5");
  EXPECT_EQ(r.CommonPrefixes, std::vector<std::string>{"a/sub/"});
  EXPECT_TRUE(r.IsTruncated);
  EXPECT_EQ(r.NextMarker, "a/z");
}

// Decoding covers keys, common prefixes and NextMarker alike: %2B and %2b give +, a + gives a
// space, %25 gives %, and control bytes come back raw.
TEST(S3Xml, UrlEncodedNamesAreDecodedOnlyWhenTheAnswerSaysSo) {
  // How the services encode: "%XX" for a byte (either case), "+" for a space.
  const std::string page =
      "<ListBucketResult><EncodingType>url</EncodingType><Prefix>a/</Prefix>"
      "<NextMarker>a/nl%0Ax</NextMarker><IsTruncated>true</IsTruncated>"
      "<Contents><Key>a/ctl%01b</Key><Size>1</Size></Contents>"
      "<Contents><Key>a/tab%09x+y%2Bz%2b%25</Key><Size>2</Size></Contents>"
      "<Contents><Key>a/%EB%8F%84%EB%A9%B4.kx5</Key><Size>3</Size></Contents>"
      "<CommonPrefixes><Prefix>a/sub%01/</Prefix></CommonPrefixes>"
      "</ListBucketResult>";
  TS3ListResult r;
  ASSERT_TRUE(S3Xml::ParseListBucketResult(page, r));
  ASSERT_EQ(r.Objects.size(), 3u);
  EXPECT_EQ(r.Objects[0].Key, "a/ctl\x01" "b");
  EXPECT_EQ(r.Objects[1].Key, "a/tab\tx y+z+%");
  EXPECT_EQ(r.Objects[2].Key, "a/\xEB\x8F\x84\xEB\xA9\xB4.kx5");  // 도면.kx5
  EXPECT_EQ(r.CommonPrefixes, std::vector<std::string>{"a/sub\x01/"});
  EXPECT_EQ(r.NextMarker, "a/nl\nx");

  // Without EncodingType (a service that ignores the request) names are raw.
  ASSERT_TRUE(S3Xml::ParseListBucketResult(
      "<ListBucketResult><Contents><Key>100%20+x</Key><Size>1</Size></Contents>"
      "</ListBucketResult>",
      r));
  // %20 and + stay as written, since the answer declared no url encoding.
  EXPECT_EQ(r.Objects[0].Key, "100%20+x");

  // A name that is not validly encoded makes the answer unreadable.
  for (const char* bad : {"a%", "a%4", "a%G1", "%%41"}) {
    // A % with no digits, with one digit, with a non-hex digit, or followed by another % fails the
    // whole parse, not only that name.
    EXPECT_FALSE(S3Xml::ParseListBucketResult(
        std::string("<ListBucketResult><EncodingType>url</EncodingType><Contents><Key>") + bad +
            "</Key><Size>1</Size></Contents></ListBucketResult>",
        r))
        << bad;
  }
  std::string out;
  EXPECT_TRUE(S3Xml::UrlDecode("", out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(S3Xml::UrlDecode("%00", out));
  EXPECT_EQ(out, std::string(1, '\0'));
}

// ParseListBucketResult fails on unclosed tags, an Error root, a Size that is not a number and
// text that is not XML. ParseBucketNames and ParseError each fail on a root other than their own.
TEST(S3Xml, DocumentsOfTheWrongKindOrMalformedAreRefused) {
  TS3ListResult r;
  std::vector<std::string> names;
  TS3ErrorDoc e;
  EXPECT_FALSE(S3Xml::ParseListBucketResult("<ListBucketResult><Contents>", r));
  EXPECT_FALSE(S3Xml::ParseListBucketResult("<Error><Code>X</Code></Error>", r));
  EXPECT_FALSE(S3Xml::ParseListBucketResult(
      "<ListBucketResult><Contents><Key>k</Key><Size>big</Size></Contents></ListBucketResult>", r));
  EXPECT_FALSE(S3Xml::ParseListBucketResult("not xml", r));
  EXPECT_FALSE(S3Xml::ParseBucketNames("<ListBucketResult/>", names));
  EXPECT_FALSE(S3Xml::ParseError("<ListBucketResult/>", e));

  ASSERT_TRUE(S3Xml::ParseBucketNames(
      "<ListAllMyBucketsResult><Owner><ID>x</ID></Owner><Buckets><Bucket><Name>a</Name>"
      "</Bucket><Bucket><Name>b</Name></Bucket></Buckets></ListAllMyBucketsResult>",
      names));
  // Bucket names come in document order, and the Owner block is skipped.
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

// S3StatusMessage joins the reason, the error document's Message and its Code in parentheses. With
// an empty Message, or a body that is not a whole error document, only the reason comes back; the
// optional third argument receives the parsed document, RequestId included.
TEST(S3StatusMessage, ReasonMessageAndCode) {
  const std::string doc =
      "<?xml version='1.0' encoding='UTF-8'?><Error><Code>NoSuchKey</Code>"
      "<Message>The specified key does not exist.</Message><RequestId>tx1</RequestId></Error>";
  TS3ErrorDoc e;
  EXPECT_EQ(S3StatusMessage("Not Found", doc, &e),
            "Not Found - The specified key does not exist. (NoSuchKey)");
  EXPECT_EQ(e.RequestId, "tx1");
  EXPECT_EQ(S3StatusMessage("Conflict",
                            "<Error><Code>BucketNotEmpty</Code><Message></Message>"
                            "</Error>"),
            "Conflict");
  EXPECT_EQ(S3StatusMessage("Forbidden", "<html>no</html>"), "Forbidden");
  EXPECT_EQ(S3StatusMessage("Bad Request", "<Error><Code>X"), "Bad Request");
}

}  // namespace
