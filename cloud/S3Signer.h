#pragma once
// AWS Signature Version 4 ("AWS4-HMAC-SHA256") as small pure steps. The time is
// always passed in, so every step can be checked against published values.
//
//   scope          = <yyyymmdd>/<region>/<service>/aws4_request
//   canonical req  = METHOD \n URI \n QUERY \n HEADERS \n SIGNEDHEADERS \n PAYLOADHASH
//   string to sign = "AWS4-HMAC-SHA256" \n <time> \n <scope> \n hex(sha256(canonical req))
//   signing key    = HMAC(HMAC(HMAC(HMAC("AWS4" + secret, date), region), service), "aws4_request")
//   signature      = hex(HMAC(signing key, string to sign))

#include <cstdint>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace S3Sign {

using THeader = std::pair<std::string, std::string>;
using TQueryParam = std::pair<std::string, std::string>;

// SHA-256 of an empty body, in lower-case hex.
extern const char* const EmptyPayloadHash;

std::string HexEncode(const unsigned char* data, size_t size);
std::string Sha256Hex(const std::string& data);
std::string HmacSha256(const std::string& key, const std::string& data);  // raw bytes

// RFC 3986 encoding as S3 wants it: unreserved characters (A-Z a-z 0-9 - _ . ~)
// stay, every other byte becomes %XX (upper case). "/" stays when keepSlash.
std::string UriEncode(const std::string& s, bool keepSlash);

// "20150830T123600Z" and "20150830" for a UTC time.
std::string AmzDate(std::time_t t);
std::string DateStamp(std::time_t t);

// The path as sent and signed: each byte of the raw (unencoded) path encoded once,
// "/" kept, no normalisation ("//a" stays "//a"). An empty path is "/".
std::string CanonicalUri(const std::string& rawPath);
// Parameters encoded and sorted by name, then value; "a=1&b=".
std::string CanonicalQuery(const std::vector<TQueryParam>& params);
// Header names lower-cased, values trimmed with inner runs of blanks folded,
// sorted by name: "name:value\n" each. signedHeaders gets "a;b;c".
std::string CanonicalHeaders(const std::vector<THeader>& headers, std::string& signedHeaders);

std::string CredentialScope(const std::string& dateStamp, const std::string& region,
                            const std::string& service);
std::string CanonicalRequest(const std::string& method, const std::string& canonicalUri,
                             const std::string& canonicalQuery, const std::string& canonicalHeaders,
                             const std::string& signedHeaders, const std::string& payloadHash);
std::string StringToSign(const std::string& amzDate, const std::string& scope,
                         const std::string& canonicalRequest);
std::string SigningKey(const std::string& secret, const std::string& dateStamp,
                       const std::string& region, const std::string& service);
std::string Signature(const std::string& signingKey, const std::string& stringToSign);

// One request to sign. `headers` must hold "host" (and any header to be signed);
// Sign adds x-amz-date, x-amz-content-sha256 (when sendContentSha) and
// Authorization to it.
struct TRequest {
  std::string method = "GET";
  std::string rawPath = "/";  // unencoded, e.g. "/dir/a b.pdf"
  std::vector<TQueryParam> query;
  std::vector<THeader> headers;
  std::string payloadHash = EmptyPayloadHash;
  bool sendContentSha = true;
};

struct TCredentials {
  std::string accessKey;
  std::string secretKey;
  std::string region;
  std::string service = "s3";
};

// Adds the signing headers to `req.headers` and returns the Authorization value.
std::string Sign(TRequest& req, const TCredentials& cred, std::time_t now);

}  // namespace S3Sign
