/*
 * Builds an AWS Signature V4 Authorization value from string steps over OpenSSL's SHA-256 and
 * HMAC. Sign is the only step that changes its input: it appends the date and payload-hash
 * headers, canonicalises headers, path and query, hashes the canonical request into the string to
 * sign, derives the day's signing key from the secret, signs, then appends Authorization. Each
 * other helper depends only on its arguments, so a step can be called and compared on its own.
 */
#include "cloud/S3Signer.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>

#include "platform/AsciiCase.h"

namespace S3Sign {

const char* const EmptyPayloadHash =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Each byte becomes two lower-case digits, high nibble first: {0xAB, 0x05} gives "ab05".
std::string HexEncode(const unsigned char* data, size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 15]);
  }
  return out;
}

std::string Sha256Hex(const std::string& data) {
  unsigned char md[SHA256_DIGEST_LENGTH];
  // One-shot hash of the whole string; the 32-byte digest comes back as 64 hex digits.
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), md);
  return HexEncode(md, sizeof md);
}

std::string HmacSha256(const std::string& key, const std::string& data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // HMAC writes the digest length into len (32 for SHA-256); the raw bytes are returned so
  // SigningKey can use them as the next key.
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), md, &len);
  return std::string(reinterpret_cast<char*>(md), len);
}

std::string UriEncode(const std::string& s, bool keepSlash) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size() * 3);
  // Reading bytes as unsigned char keeps values of 0x80 and above non-negative, so c >> 4 always
  // indexes digits within 0..15.
  for (unsigned char c : s) {
    // ASCII letters and digits only: std::isalnum follows the locale, and in a
    // single-byte one it takes the bytes of a UTF-8 name for letters.
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (alnum || c == '-' || c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    }
  }
  return out;
}

static std::string FormatUtc(std::time_t t, const char* fmt) {
  std::tm tm{};
  // gmtime_r converts in UTC into the local tm, so requests signed at once on several threads
  // share no static buffer.
  gmtime_r(&t, &tm);
  // The longest result, "20150830T123600Z", is 16 characters plus the terminator.
  char buf[32];
  std::strftime(buf, sizeof buf, fmt, &tm);
  return buf;
}

std::string AmzDate(std::time_t t) {
  return FormatUtc(t, "%Y%m%dT%H%M%SZ");
}
std::string DateStamp(std::time_t t) {
  return FormatUtc(t, "%Y%m%d");
}

std::string CanonicalUri(const std::string& rawPath) {
  if (rawPath.empty()) return "/";
  return UriEncode(rawPath, true);
}

std::string CanonicalQuery(const std::vector<TQueryParam>& params) {
  std::vector<TQueryParam> enc;
  enc.reserve(params.size());
  // Pairs are encoded before sorting, so order follows the encoded bytes, ties broken by value:
  // {("b",""),("a","1")} gives "a=1&b=".
  for (const auto& [k, v] : params) enc.emplace_back(UriEncode(k, false), UriEncode(v, false));
  std::sort(enc.begin(), enc.end());
  std::string out;
  for (const auto& [k, v] : enc) {
    if (!out.empty()) out += '&';
    out += k + '=' + v;
  }
  return out;
}

// Trims the value and folds inner runs of blanks into one space.
static std::string TrimFold(const std::string& v) {
  std::string out;
  bool blank = false;
  for (char c : v) {
    if (c == ' ' || c == '\t') {
      // A blank only marks a pending space once text has been written, and the space is emitted
      // just before the next non-blank, so leading and trailing blanks vanish: "  a \t b  " gives
      // "a b".
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string CanonicalHeaders(const std::vector<THeader>& headers, std::string& signedHeaders) {
  std::vector<THeader> canon;
  for (const auto& [name, value] : headers) {
    canon.emplace_back(AsciiLower(name), TrimFold(value));
  }
  // A stable sort keeps repeated names in their given order, so their values are joined in that
  // order.
  std::stable_sort(canon.begin(), canon.end(),
                   [](const THeader& a, const THeader& b) { return a.first < b.first; });
  std::string out;
  signedHeaders.clear();
  for (size_t i = 0; i < canon.size(); ++i) {
    // Repeated names are joined with "," into one line.
    if (i > 0 && canon[i].first == canon[i - 1].first) {
      // out.back() is the previous line's '\n'; ("X-A","1") then ("x-a","2") give "x-a:1,2\n", and
      // the name appears once in signedHeaders.
      out.back() = ',';
      out += canon[i].second + '\n';
      continue;
    }
    out += canon[i].first + ':' + canon[i].second + '\n';
    if (!signedHeaders.empty()) signedHeaders += ';';
    signedHeaders += canon[i].first;
  }
  return out;
}

std::string CredentialScope(const std::string& dateStamp, const std::string& region,
                            const std::string& service) {
  // Example: "20150830/us-east-1/s3/aws4_request".
  return dateStamp + '/' + region + '/' + service + "/aws4_request";
}

std::string CanonicalRequest(const std::string& method, const std::string& canonicalUri,
                             const std::string& canonicalQuery, const std::string& canonicalHeaders,
                             const std::string& signedHeaders, const std::string& payloadHash) {
  // canonicalHeaders already ends in '\n', so with the separator a blank line comes before
  // signedHeaders.
  return method + '\n' + canonicalUri + '\n' + canonicalQuery + '\n' + canonicalHeaders + '\n' +
         signedHeaders + '\n' + payloadHash;
}

std::string StringToSign(const std::string& amzDate, const std::string& scope,
                         const std::string& canonicalRequest) {
  return "AWS4-HMAC-SHA256\n" + amzDate + '\n' + scope + '\n' + Sha256Hex(canonicalRequest);
}

std::string SigningKey(const std::string& secret, const std::string& dateStamp,
                       const std::string& region, const std::string& service) {
  // The four HMACs must run in this order; the key depends only on secret, day, region and
  // service.
  std::string kDate = HmacSha256("AWS4" + secret, dateStamp);
  std::string kRegion = HmacSha256(kDate, region);
  std::string kService = HmacSha256(kRegion, service);
  return HmacSha256(kService, "aws4_request");
}

std::string Signature(const std::string& signingKey, const std::string& stringToSign) {
  std::string mac = HmacSha256(signingKey, stringToSign);
  return HexEncode(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

std::string Sign(TRequest& req, const TCredentials& cred, std::time_t now) {
  const std::string amzDate = AmzDate(now);
  const std::string dateStamp = DateStamp(now);
  // Both date strings come from the same now, and the headers are added before canonicalising, so
  // they are among the signed headers.
  req.headers.emplace_back("x-amz-date", amzDate);
  // Without sendContentSha the header is not sent, yet payloadHash still enters the canonical
  // request.
  if (req.sendContentSha) req.headers.emplace_back("x-amz-content-sha256", req.payloadHash);

  std::string signedHeaders;
  const std::string headers = CanonicalHeaders(req.headers, signedHeaders);
  const std::string creq =
      CanonicalRequest(req.method, CanonicalUri(req.rawPath), CanonicalQuery(req.query), headers,
                       signedHeaders, req.payloadHash);
  const std::string scope = CredentialScope(dateStamp, cred.region, cred.service);
  const std::string sts = StringToSign(amzDate, scope, creq);
  const std::string sig =
      Signature(SigningKey(cred.secretKey, dateStamp, cred.region, cred.service), sts);
  std::string auth = "AWS4-HMAC-SHA256 Credential=" + cred.accessKey + '/' + scope +
                     ", SignedHeaders=" + signedHeaders + ", Signature=" + sig;
  // Authorization is added after the signed list was built, so it is not signed itself; a second
  // Sign on the same TRequest would find these headers already present and join the duplicates
  // into the canonical lines.
  req.headers.emplace_back("Authorization", auth);
  return auth;
}

}  // namespace S3Sign
