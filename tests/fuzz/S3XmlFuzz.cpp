// Fuzz target: the reader of the store's XML answers (listings, error
// documents) and the decoding of URL-encoded names. Besides crashes, leaks and
// hangs, it checks that decoding undoes the client's own encoding.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cloud/S3Signer.h"
#include "cloud/S3Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  TS3ListResult list;
  S3Xml::ParseListBucketResult(input, list);
  std::vector<std::string> names;
  S3Xml::ParseBucketNames(input, names);
  TS3ErrorDoc error;
  S3Xml::ParseError(input, error);

  std::string decoded;
  S3Xml::UrlDecode(input, decoded);
  // Any bytes, encoded as the client encodes keys, decode to themselves.
  for (bool keepSlash : {false, true}) {
    std::string back;
    if (!S3Xml::UrlDecode(S3Sign::UriEncode(input, keepSlash), back) || back != input)
      __builtin_trap();
  }
  return 0;
}
