/*
 * Reads each deployment value from its environment variable, falling back to the built-in default
 * when the variable is unset or empty; the host list is then split at commas.
 */
#include "platform/Deploy.h"

#include <cstdlib>

namespace {

std::string FromEnv(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return (v && *v) ? std::string(v) : std::string(fallback);
}

}  // namespace

namespace Deploy {

std::string S3Endpoint() {
  return FromEnv("VORNEX7_S3_ENDPOINT", "s3.ap-northeast-2.amazonaws.com");
}

std::string ScanHost() {
  const char* v = std::getenv("VORNEX7_SCAN_HOST");
  if (v && *v) return v;
  std::string host = FromEnv("VORNEX7_S3_ENDPOINT", "s3.ap-northeast-2.amazonaws.com");
  // Keeps the text before the first colon, so a port is dropped: "localhost:9000" gives
  // "localhost"; without a colon, find returns npos and the whole host is kept.
  return host.substr(0, host.find(':'));
}

std::string StartUrl() { return FromEnv("VORNEX7_START_URL", "https://www.naver.com/"); }

std::vector<std::string> HostList() {
  std::string list = FromEnv("VORNEX7_HOST_LIST", "www.kestrelmoor.co.kr,www.naver.com,www.daum.net");
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    // Empty entries are skipped: "a,,b" gives two hosts, and a trailing comma adds none.
    if (comma > start) out.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

}  // namespace Deploy
