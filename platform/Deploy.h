#pragma once
// Deployment values: hosts and addresses that differ between the real service
// and a local deployment or test run. Each has a built-in default and can be
// replaced through the environment.
//
//   VORNEX7_S3_ENDPOINT  host[:port] of the regional S3 endpoint used by the
//                        storage requests (plain HTTP, virtual hosts).
//   VORNEX7_SCAN_HOST    host[:port] that serves the scan pages over HTTPS.
//   VORNEX7_START_URL    the browser's start page.
//   VORNEX7_HOST_LIST    the address list's first entries, separated by ",".

#include <string>
#include <vector>

namespace Deploy {

// "s3.ap-northeast-2.amazonaws.com" unless VORNEX7_S3_ENDPOINT is set.
std::string S3Endpoint();
// The S3 endpoint's host unless VORNEX7_SCAN_HOST is set.
std::string ScanHost();
// A search portal's HTTPS home page unless VORNEX7_START_URL is set.
std::string StartUrl();
// Three host names unless VORNEX7_HOST_LIST is set.
std::vector<std::string> HostList();

}  // namespace Deploy
