#pragma once
// Parsing of the S3 answers the client reads: the account listing
// (ListAllMyBucketsResult), a bucket listing (ListBucketResult, version 1) and an
// error document (Error). Each returns false for a document that is not well
// formed or not of the expected kind.
//
// Bucket listings are asked for with "encoding-type=url": names may hold bytes
// that XML 1.0 cannot carry (control characters), and the service then sends
// every name URL-encoded and says so in EncodingType. The names in a
// TS3ListResult are always the raw keys.

#include <cstdint>
#include <string>
#include <vector>

struct TS3Object {
  std::string Key;
  int64_t Size = 0;
};

struct TS3ListResult {
  std::vector<std::string> CommonPrefixes;
  std::vector<TS3Object> Objects;
  bool IsTruncated = false;
  std::string NextMarker;
};

struct TS3ErrorDoc {
  std::string Code, Message, RequestId;
};

namespace S3Xml {

bool ParseBucketNames(const std::string& xml, std::vector<std::string>& names);
// Names (Key, the common prefixes, NextMarker) are decoded when the answer's
// EncodingType is "url"; a name that is not validly encoded then makes the
// whole answer unreadable (false) rather than list a wrong name.
bool ParseListBucketResult(const std::string& xml, TS3ListResult& result);
bool ParseError(const std::string& xml, TS3ErrorDoc& error);

// Undoes the URL encoding of a listed name: "%XX" (hex, either case) is the byte
// XX and "+" a space; every other byte stands for itself. False for a "%" not
// followed by two hex digits.
bool UrlDecode(const std::string& in, std::string& out);

}  // namespace S3Xml
