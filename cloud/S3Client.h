#pragma once
// A small S3 client over libcurl: signed (AWS Signature V4) REST requests on
// virtual hosts "http://BUCKET.ENDPOINT/KEY", the account listing on the endpoint
// itself. Every call fills a TS3Response and returns whether it succeeded; nothing
// is thrown. One client may be used by any number of threads at once; finished
// transfers give their connection back to a pool for the next call.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/S3Xml.h"

class TAmazonConnectionInfo;

// What went wrong below HTTP, if anything.
enum TS3Failure : uint8_t {
  s3fNone = 0,       // the request was answered (see StatusCode)
  s3fTransport = 1,  // no connection, name resolution, timeout, connection lost
  s3fLocalFile = 2,  // a local file could not be read or written
  s3fTooLarge = 3,   // the upload is larger than one request may carry
  s3fBadAnswer = 4,  // the answer could not be understood (malformed listing)
};

struct TS3Response {
  long StatusCode = 0;        // HTTP status of the answer, 0 when there was none
  std::string StatusMessage;  // reason phrase, or "%s - %s (%s)" for an error document
  TS3Failure Failure = s3fNone;
  std::string FailureText;  // what failed, for the failures above
  TS3ErrorDoc Error;        // the error document, when the answer held one

  // The text to show the user for a failed call.
  std::string Describe() const;
};

// What the caller of one long transfer may watch and stop, from any thread.
struct TS3TransferControl {
  std::atomic<int64_t> Done{0};     // body bytes moved so far
  std::atomic<int64_t> Total{-1};   // the body's size, -1 while unknown
  std::atomic<bool> Cancel{false};  // set to abandon the transfer (it then fails)
};

struct TS3ClientOptions {
  long ConnectTimeoutSec = 10;
  // A transfer that moves less than 1 byte/s for this long is abandoned.
  long StallTimeoutSec = 60;
  // The time requests are signed with; empty: the system clock. Called on the
  // thread of each request.
  std::function<std::time_t()> Clock;
};

class TS3Client {
 public:
  // Reads the account (name and key) now: a job may outlive the settings object,
  // and a request is never signed with one account's name and another's key.
  explicit TS3Client(const TAmazonConnectionInfo* conn, TS3ClientOptions options = {});
  ~TS3Client();
  TS3Client(const TS3Client&) = delete;
  TS3Client& operator=(const TS3Client&) = delete;

  // Largest body of one PUT (S3's single-request limit, 5 GiB).
  static constexpr int64_t MaxPutSize = int64_t{5} << 30;

  // GET on the endpoint. Success: 200 and a bucket listing.
  bool ListBuckets(std::vector<std::string>& names, TS3Response& resp);
  // GET on the bucket with delimiter and prefix (empty: left out), asking for
  // URL-encoded names (result holds them decoded). Follows truncated answers
  // until the level is complete. Success: 200 and listings.
  bool ListObjects(const std::string& bucket, const std::string& prefix,
                   const std::string& delimiter, TS3ListResult& result, TS3Response& resp);
  // PUT on the bucket with its location. Success: 200.
  bool CreateBucket(const std::string& bucket, TS3Response& resp);
  // DELETE on the bucket / on the key. Success: 204.
  bool DeleteBucket(const std::string& bucket, TS3Response& resp);
  bool DeleteObject(const std::string& bucket, const std::string& key, TS3Response& resp);
  // PUT of an in-memory body. Success: 200.
  bool PutObject(const std::string& bucket, const std::string& key, const std::string& body,
                 TS3Response& resp);
  // PUT of a file, streamed from disk in one request after a first pass that
  // hashes it. Success: 200. `control`, if given, follows the body's bytes and
  // can abandon the transfer.
  bool PutObjectFromFile(const std::string& bucket, const std::string& key,
                         const std::string& localPath, TS3Response& resp,
                         TS3TransferControl* control = nullptr);
  // GET of the key into a temporary file beside `localPath`, which replaces
  // `localPath` only when the whole body arrived with status 200. A replaced file
  // keeps its mode; a new one gets 0666 less the umask. A `localPath` that
  // exists and is no regular file (a device, a pipe, a folder, a link to one) is
  // refused with s3fLocalFile before any request. `control` as for the upload;
  // an abandoned download leaves no temporary file.
  bool GetObjectToFile(const std::string& bucket, const std::string& key,
                       const std::string& localPath, TS3Response& resp,
                       TS3TransferControl* control = nullptr);
  // GET of the key into memory (small objects). Success: 200.
  bool GetObject(const std::string& bucket, const std::string& key, std::string& body,
                 TS3Response& resp);

  const std::string& Endpoint() const { return FEndpoint; }

  struct TImpl;

 private:
  std::string FEndpoint, FRegion, FProtocol, FAccessKey, FSecret;
  TS3ClientOptions FOptions;
  std::unique_ptr<TImpl> FImpl;

  friend struct TImpl;
};

// The reason phrase with the error document's Message and Code: "%s - %s (%s)";
// the reason phrase alone when the body is no error document or Message is empty.
std::string S3StatusMessage(const std::string& reason, const std::string& body,
                            TS3ErrorDoc* error = nullptr);
