// One storage operation of the program's S3 client, for the cloud benchmark
// (bench/cloud_bench.sh runs it side by side with curl and prints the table).
//
//   cloud_bench put  BUCKET KEY FILE       upload a file (streamed, hashed)
//   cloud_bench get  BUCKET KEY FILE       download into a file
//   cloud_bench list BUCKET PREFIX         list one level (delimiter "/"),
//                                          following truncated answers
//   cloud_bench fill BUCKET PREFIX COUNT   make COUNT one-byte objects
//                                          PREFIX000000.. (4 threads)
//   cloud_bench del  BUCKET KEY            delete an object
//   cloud_bench mkbucket BUCKET            create a bucket (ok if it exists)
//
// The endpoint comes from VORNEX7_S3_ENDPOINT, the key pair is the program's.
// Prints one line "seconds=<wall> maxrss_kb=<peak> <detail>" and exits 0 on
// success; on failure prints the client's description and exits 1.

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cloud/S3Client.h"
#include "cloud/SubCloud.h"

namespace {

const char* const kAccessKey = "QF3NZ8RWT2XKM5DLYP7C";
const char* const kSecretKey = "Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C";

long PeakRssKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

int Usage() {
  std::fprintf(stderr,
               "usage: cloud_bench put|get BUCKET KEY FILE\n"
               "       cloud_bench list BUCKET PREFIX\n"
               "       cloud_bench fill BUCKET PREFIX COUNT\n"
               "       cloud_bench del BUCKET KEY\n"
               "       cloud_bench mkbucket BUCKET\n");
  return 2;
}

int Fail(const TS3Response& resp) {
  std::fprintf(stderr, "cloud_bench: %s\n", resp.Describe().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string op = argv[1], bucket = argv[2];

  TAmazonConnectionInfo info;
  info.SetAccount(kAccessKey, kSecretKey);
  TS3Client client(&info);
  TS3Response resp;
  std::string detail;

  const auto start = std::chrono::steady_clock::now();
  if ((op == "put" || op == "get") && argc == 5) {
    const bool ok = op == "put" ? client.PutObjectFromFile(bucket, argv[3], argv[4], resp)
                                : client.GetObjectToFile(bucket, argv[3], argv[4], resp);
    if (!ok) return Fail(resp);
  } else if (op == "list" && argc == 4) {
    TS3ListResult result;
    if (!client.ListObjects(bucket, argv[3], "/", result, resp)) return Fail(resp);
    detail = "keys=" + std::to_string(result.Objects.size()) +
             " prefixes=" + std::to_string(result.CommonPrefixes.size());
  } else if (op == "fill" && argc == 5) {
    const std::string prefix = argv[3];
    const int count = std::atoi(argv[4]);
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      workers.emplace_back([&] {
        TS3Response r;
        for (int i = next++; i < count; i = next++) {
          char name[16];
          std::snprintf(name, sizeof name, "%06d", i);
          if (!client.PutObject(bucket, prefix + name, "x", r) && failed++ == 0)
            std::fprintf(stderr, "cloud_bench: %s\n", r.Describe().c_str());
        }
      });
    }
    for (auto& w : workers) w.join();
    if (failed) return 1;
    detail = "keys=" + std::to_string(count);
  } else if (op == "del" && argc == 4) {
    if (!client.DeleteObject(bucket, argv[3], resp)) return Fail(resp);
  } else if (op == "mkbucket" && argc == 3) {
    if (!client.CreateBucket(bucket, resp) && resp.StatusCode != 409) return Fail(resp);
  } else {
    return Usage();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("seconds=%.4f maxrss_kb=%ld %s\n", seconds, PeakRssKb(), detail.c_str());
  return 0;
}
