// The request signer against published AWS Signature V4 values, and the
// encoding of object keys.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "cloud/S3Signer.h"
#include "tests/platform/SingleByteLocale.h"

namespace {

std::time_t Utc(int y, int mo, int d, int h, int mi, int s) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  return timegm(&tm);
}

std::string SignatureOf(const std::string& auth) {
  return auth.substr(auth.rfind("Signature=") + 10);
}

// The generic suite: service "service", us-east-1, no payload-hash header.
struct TSuiteCase {
  const char* name;
  const char* path;
  std::vector<S3Sign::TQueryParam> query;
  const char* signature;
};

TEST(S3Signer, GenericSuiteVectors) {
  const TSuiteCase cases[] = {
      {"get-vanilla", "/", {}, "5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31"},
      {"get-vanilla-query-order-key-case",
       "/",
       {{"Param2", "value2"}, {"Param1", "value1"}},
       "b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"},
      {"get-utf8",
       "/\xE1\x88\xB4",
       {},
       "8318018e0b0f223aa2bbf98705b62bb787dc9c0e678f255a891fd03141be5d85"},
      {"get-space",
       "/example space/",
       {},
       "652487583200325589f1fba4c7e578f72c47cb61beeca81406b39ddec1366741"},
      {"double slashes kept",
       "//example//",
       {},
       "87cca117541a147f6df867677d98a7d80dff226d2bfca9e4ffa899665623c7e5"},
  };
  const S3Sign::TCredentials cred{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY",
                                  "us-east-1", "service"};
  for (const auto& c : cases) {
    S3Sign::TRequest req;
    req.rawPath = c.path;
    req.query = c.query;
    req.headers = {{"Host", "example.amazonaws.com"}};
    req.sendContentSha = false;
    std::string auth = S3Sign::Sign(req, cred, Utc(2015, 8, 30, 12, 36, 0));
    EXPECT_EQ(SignatureOf(auth), c.signature) << c.name;
    EXPECT_NE(auth.find("SignedHeaders=host;x-amz-date,"), std::string::npos) << c.name;
    EXPECT_NE(auth.find("Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request"),
              std::string::npos);
  }
}

TEST(S3Signer, S3DocumentationVectors) {
  const S3Sign::TCredentials cred{"AKIAIOSFODNN7EXAMPLE",
                                  "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "us-east-1", "s3"};
  const std::time_t t = Utc(2013, 5, 24, 0, 0, 0);
  const std::string host = "examplebucket.s3.amazonaws.com";

  S3Sign::TRequest get;
  get.rawPath = "/test.txt";
  get.headers = {{"Host", host}, {"Range", "bytes=0-9"}};
  EXPECT_EQ(SignatureOf(S3Sign::Sign(get, cred, t)),
            "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");

  S3Sign::TRequest put;
  put.method = "PUT";
  put.rawPath = "/test$file.text";
  put.headers = {{"Host", host},
                 {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                 {"x-amz-storage-class", "REDUCED_REDUNDANCY"}};
  put.payloadHash = S3Sign::Sha256Hex("Welcome to Amazon S3.");
  std::string auth = S3Sign::Sign(put, cred, t);
  EXPECT_EQ(SignatureOf(auth), "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd");
  EXPECT_NE(
      auth.find("SignedHeaders=date;host;x-amz-content-sha256;x-amz-date;x-amz-storage-class"),
      std::string::npos);

  S3Sign::TRequest list;
  list.rawPath = "/";
  list.query = {{"max-keys", "2"}, {"prefix", "J"}};
  list.headers = {{"Host", host}};
  EXPECT_EQ(SignatureOf(S3Sign::Sign(list, cred, t)),
            "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7");
}

TEST(S3Signer, KeysAreEncodedOnceWithSlashesKept) {
  const struct {
    const char* raw;
    const char* canonical;
  } cases[] = {
      {"/a b.pdf", "/a%20b.pdf"},
      {"/\xEB\x8F\x84\xEB\xA9\xB4.kx5", "/%EB%8F%84%EB%A9%B4.kx5"},  // 도면.kx5
      {"/a+b", "/a%2Bb"},
      {"/100%20", "/100%2520"},
      {"/x=1&y=2", "/x%3D1%26y%3D2"},
      {"/~user/-_.", "/~user/-_."},
      {"//a//b/", "//a//b/"},
      {"/test$file.text", "/test%24file.text"},
      {"", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(S3Sign::CanonicalUri(c.raw), c.canonical) << c.raw;

  // The same under a single-byte locale (the window layer takes the user's), where
  // the C library counts bytes such as 0xEB as letters.
  TSingleByteLocale latin1;
  ASSERT_TRUE(latin1.Active()) << "localedef could not build a single-byte locale";
  for (const auto& c : cases) EXPECT_EQ(S3Sign::CanonicalUri(c.raw), c.canonical) << c.raw;
}

TEST(S3Signer, QueryAndHeadersAreCanonical) {
  EXPECT_EQ(S3Sign::CanonicalQuery({{"prefix", "a b/+"}, {"delimiter", "/"}, {"marker", ""}}),
            "delimiter=%2F&marker=&prefix=a%20b%2F%2B");
  std::string signedHeaders;
  EXPECT_EQ(S3Sign::CanonicalHeaders({{"X-Amz-Date", "x"}, {"Host", "  h   b  "}}, signedHeaders),
            "host:h b\nx-amz-date:x\n");
  EXPECT_EQ(signedHeaders, "host;x-amz-date");
  EXPECT_EQ(S3Sign::Sha256Hex(""), S3Sign::EmptyPayloadHash);
}

TEST(S3Signer, StepsFollowTheirFormulas) {
  // Known intermediate values of get-vanilla.
  const std::string creq = S3Sign::CanonicalRequest(
      "GET", "/", "", "host:example.amazonaws.com\nx-amz-date:20150830T123600Z\n",
      "host;x-amz-date", S3Sign::EmptyPayloadHash);
  EXPECT_EQ(S3Sign::Sha256Hex(creq),
            "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
  const std::string sts = S3Sign::StringToSign(
      "20150830T123600Z", S3Sign::CredentialScope("20150830", "us-east-1", "service"), creq);
  EXPECT_EQ(sts,
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
            "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
}

}  // namespace
