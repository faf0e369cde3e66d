#pragma once
// Parsing of the S3 answers the client reads: the account listing
// (ListAllMyBucketsResult), a bucket listing (ListBucketResult, version 1) and an
// error document (Error). Each returns false for a document that is not well
// formed or not of the expected kind.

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
bool ParseListBucketResult(const std::string& xml, TS3ListResult& result);
bool ParseError(const std::string& xml, TS3ErrorDoc& error);

}  // namespace S3Xml
