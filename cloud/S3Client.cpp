#include "cloud/S3Client.h"

#include <curl/curl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "cloud/S3Signer.h"
#include "cloud/SubCloud.h"
#include "platform/Files.h"

namespace {

// Bytes of an error answer kept in memory; error documents are small.
constexpr size_t kMaxErrorBody = 1 << 20;
// Bytes of a listing page kept in memory.
constexpr size_t kMaxListBody = 64 << 20;

std::once_flag gCurlInit;

// One request and what came back.
struct TCall {
  std::string method = "GET";
  std::string bucket;  // empty: the endpoint itself
  std::string key;     // raw object key, empty for bucket or account calls
  std::vector<S3Sign::TQueryParam> query;
  std::vector<S3Sign::THeader> headers;  // signed along with host and x-amz-*
  long successStatus = 200;

  // Upload source: an in-memory body or an open file, with its hash.
  const std::string* body = nullptr;
  FILE* upload = nullptr;
  int64_t uploadSize = 0;
  std::string payloadHash = S3Sign::EmptyPayloadHash;

  // Download sink: the body of a successful answer goes here; otherwise to `received`.
  FILE* sink = nullptr;
  // Progress and cancelling of a file transfer, if the caller asked for them.
  TS3TransferControl* control = nullptr;

  // Filled by the transfer.
  std::string reason;
  std::string received;
  size_t bodyOffset = 0;  // bytes of the body handed to curl so far
  bool localFailed = false;
  std::string localError;
  CURL* curl = nullptr;
};

size_t OnHeader(char* data, size_t size, size_t n, void* user) {
  auto* call = static_cast<TCall*>(user);
  std::string line(data, size * n);
  // "HTTP/1.1 404 Not Found\r\n": every status line (a 100 Continue comes first)
  // replaces the reason phrase.
  if (line.starts_with("HTTP/")) {
    size_t a = line.find(' ');
    size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    std::string reason = b == std::string::npos ? "" : line.substr(b + 1);
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    call->reason = reason;
  }
  return size * n;
}

size_t OnWrite(char* data, size_t size, size_t n, void* user) {
  auto* call = static_cast<TCall*>(user);
  size_t bytes = size * n;
  long status = 0;
  curl_easy_getinfo(call->curl, CURLINFO_RESPONSE_CODE, &status);
  if (call->sink && status == call->successStatus) {
    if (std::fwrite(data, 1, bytes, call->sink) != bytes) {
      call->localFailed = true;
      call->localError = std::strerror(errno);
      return 0;  // aborts the transfer
    }
    return bytes;
  }
  size_t cap = call->sink ? kMaxErrorBody : kMaxListBody;
  if (call->received.size() + bytes > cap) return 0;
  call->received.append(data, bytes);
  return bytes;
}

size_t OnRead(char* buffer, size_t size, size_t n, void* user) {
  auto* call = static_cast<TCall*>(user);
  size_t want = size * n;
  if (call->upload) {
    // Never more than the announced size; a file that ends sooner has changed
    // since it was hashed, and the server would wait for the rest for ever.
    const int64_t left = call->uploadSize - static_cast<int64_t>(call->bodyOffset);
    want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(want), left));
    if (want == 0) return 0;
    size_t got = std::fread(buffer, 1, want, call->upload);
    if (got == 0) {
      call->localFailed = true;
      call->localError =
          std::ferror(call->upload) ? std::strerror(errno) : "전송 중에 파일이 바뀌었습니다";
      return CURL_READFUNC_ABORT;
    }
    call->bodyOffset += got;
    return got;
  }
  if (!call->body) return 0;
  size_t left = call->body->size() - call->bodyOffset;
  size_t got = std::min(left, want);
  std::memcpy(buffer, call->body->data() + call->bodyOffset, got);
  call->bodyOffset += got;
  return got;
}

// Rewinds the upload when a request must be sent again (a reused connection
// that turned out to be closed, an authentication round).
int OnSeek(void* user, curl_off_t offset, int origin) {
  auto* call = static_cast<TCall*>(user);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  if (call->upload) {
    if (offset < 0 || offset > call->uploadSize || fseeko(call->upload, offset, SEEK_SET) != 0)
      return CURL_SEEKFUNC_FAIL;
    call->bodyOffset = static_cast<size_t>(offset);
    return CURL_SEEKFUNC_OK;
  }
  if (!call->body || offset < 0 || static_cast<size_t>(offset) > call->body->size())
    return CURL_SEEKFUNC_FAIL;
  call->bodyOffset = static_cast<size_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Called by curl at least once a second, also while nothing moves: keeps the
// caller's figures and abandons the transfer once the caller has cancelled it.
int OnProgress(void* user, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal,
               curl_off_t ulnow) {
  auto* call = static_cast<TCall*>(user);
  TS3TransferControl* c = call->control;
  if (c->Cancel.load()) return 1;
  if (call->upload) {
    c->Total = call->uploadSize;
    c->Done = ulnow;
  } else {
    if (dltotal > 0) c->Total = dltotal;
    c->Done = dlnow;
  }
  (void)ultotal;
  return 0;
}

}  // namespace

// A pool of easy handles: each keeps its own live connections, so a handle given
// back after a call lets the next call reuse them. Any thread may take one.
struct TS3Client::TImpl {
  std::mutex lock;
  std::vector<CURL*> idle;

  CURL* Take() {
    {
      std::lock_guard g(lock);
      if (!idle.empty()) {
        CURL* c = idle.back();
        idle.pop_back();
        return c;
      }
    }
    return curl_easy_init();
  }
  void Give(CURL* c) {
    curl_easy_reset(c);  // keeps the live connections
    std::lock_guard g(lock);
    idle.push_back(c);
  }
  ~TImpl() {
    for (CURL* c : idle) curl_easy_cleanup(c);
  }
};

std::string TS3Response::Describe() const {
  switch (Failure) {
    case s3fTransport:
      return "연결 오류 : " + FailureText;
    case s3fLocalFile:
      return "파일 오류 : " + FailureText;
    case s3fTooLarge:
      return "파일이 너무 큽니다 (최대 5 GiB) : " + FailureText;
    case s3fBadAnswer:
      return "잘못된 응답 : " + FailureText;
    case s3fNone:
      break;
  }
  if (!StatusMessage.empty()) return StatusMessage;
  return "HTTP " + std::to_string(StatusCode);
}

std::string S3StatusMessage(const std::string& reason, const std::string& body,
                            TS3ErrorDoc* error) {
  if (body.find("<Error") == std::string::npos) return reason;
  TS3ErrorDoc doc;
  if (!S3Xml::ParseError(body, doc)) return reason;
  if (error) *error = doc;
  if (doc.Message.empty()) return reason;
  return reason + " - " + doc.Message + " (" + doc.Code + ")";
}

TS3Client::TS3Client(const TAmazonConnectionInfo* conn, TS3ClientOptions options)
    : FEndpoint(conn->StorageEndpoint),
      FRegion(conn->Region()),
      FProtocol(conn->Protocol),
      FAccessKey(conn->AccountName()),
      FSecret(conn->AccountKey()),
      FOptions(options),
      FImpl(std::make_unique<TImpl>()) {
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

TS3Client::~TS3Client() = default;

namespace {

// Performs `call` with a handle of `impl`, signed for `cred`, and fills `resp`.
// True when the answer's status is the call's success status.
bool Perform(TS3Client::TImpl& impl, const std::string& protocol, const std::string& endpoint,
             const S3Sign::TCredentials& cred, const TS3ClientOptions& opt, TCall& call,
             TS3Response& resp) {
  resp = TS3Response();
  const std::string host = call.bucket.empty() ? endpoint : call.bucket + "." + endpoint;

  S3Sign::TRequest req;
  req.method = call.method;
  req.rawPath = "/" + call.key;
  req.query = call.query;
  req.headers = call.headers;
  req.headers.emplace_back("host", host);
  req.payloadHash = call.payloadHash;
  S3Sign::Sign(req, cred, opt.Clock ? opt.Clock() : std::time(nullptr));

  std::string url = protocol + "://" + host + S3Sign::CanonicalUri(req.rawPath);
  std::string query = S3Sign::CanonicalQuery(call.query);
  if (!query.empty()) url += "?" + query;

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : req.headers)
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  headers = curl_slist_append(headers, "Accept:");

  CURL* c = impl.Take();
  call.curl = c;
  char errbuf[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // The path goes out as signed: "." and ".." are parts of a key, not steps.
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, opt.ConnectTimeoutSec);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, opt.StallTimeoutSec);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &call);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &call);
  curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024);
  if (call.method == "PUT") {
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, OnRead);
    curl_easy_setopt(c, CURLOPT_READDATA, &call);
    curl_easy_setopt(c, CURLOPT_SEEKFUNCTION, OnSeek);
    curl_easy_setopt(c, CURLOPT_SEEKDATA, &call);
    curl_off_t size =
        call.upload ? call.uploadSize : static_cast<curl_off_t>(call.body ? call.body->size() : 0);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, size);
    curl_easy_setopt(c, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
  } else if (call.method != "GET") {
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  }
  if (call.control) {
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &call);
  }

  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  impl.Give(c);
  curl_slist_free_all(headers);

  resp.StatusCode = status;
  if (call.localFailed) {
    resp.Failure = s3fLocalFile;
    resp.FailureText = call.localError;
    return false;
  }
  if (rc != CURLE_OK) {
    resp.Failure = s3fTransport;
    resp.FailureText = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    if (rc == CURLE_ABORTED_BY_CALLBACK) resp.FailureText = "전송이 취소되었습니다";
    return false;
  }
  resp.StatusMessage = S3StatusMessage(call.reason, call.received, &resp.Error);
  return status == call.successStatus;
}

S3Sign::TCredentials Credentials(const std::string& accessKey, const std::string& secret,
                                 const std::string& region) {
  S3Sign::TCredentials cred;
  cred.accessKey = accessKey;
  cred.secretKey = secret;
  cred.region = region;
  return cred;
}

}  // namespace

#define S3_PERFORM(call, resp)                                                                     \
  Perform(*FImpl, FProtocol, FEndpoint, Credentials(FAccessKey, FSecret, FRegion), FOptions, call, \
          resp)

bool TS3Client::ListBuckets(std::vector<std::string>& names, TS3Response& resp) {
  TCall call;
  if (!S3_PERFORM(call, resp)) return false;
  if (!S3Xml::ParseBucketNames(call.received, names)) {
    resp.Failure = s3fBadAnswer;
    resp.FailureText = "ListAllMyBucketsResult";
    return false;
  }
  return true;
}

bool TS3Client::ListObjects(const std::string& bucket, const std::string& prefix,
                            const std::string& delimiter, TS3ListResult& result,
                            TS3Response& resp) {
  TS3ListResult all;
  std::string marker;
  for (;;) {
    TCall call;
    call.bucket = bucket;
    if (!delimiter.empty()) call.query.emplace_back("delimiter", delimiter);
    // Keys may hold control characters, which an XML answer cannot carry.
    call.query.emplace_back("encoding-type", "url");
    if (!marker.empty()) call.query.emplace_back("marker", marker);
    call.query.emplace_back("prefix", prefix);
    if (!S3_PERFORM(call, resp)) return false;
    TS3ListResult page;
    if (!S3Xml::ParseListBucketResult(call.received, page)) {
      resp.Failure = s3fBadAnswer;
      resp.FailureText = "ListBucketResult (" + bucket + ")";
      return false;
    }
    all.CommonPrefixes.insert(all.CommonPrefixes.end(), page.CommonPrefixes.begin(),
                              page.CommonPrefixes.end());
    all.Objects.insert(all.Objects.end(), page.Objects.begin(), page.Objects.end());
    if (!page.IsTruncated) break;
    // Without NextMarker the next page starts after the last name of this one,
    // a key or a common prefix (names come in byte order, both kinds mixed).
    std::string next = page.NextMarker;
    if (next.empty()) {
      if (!page.Objects.empty()) next = page.Objects.back().Key;
      if (!page.CommonPrefixes.empty()) next = std::max(next, page.CommonPrefixes.back());
    }
    if (next.empty() || next <= marker) {
      resp.Failure = s3fBadAnswer;
      resp.FailureText = "ListBucketResult (" + bucket + "): marker";
      return false;
    }
    marker = next;
  }
  result = std::move(all);
  return true;
}

bool TS3Client::CreateBucket(const std::string& bucket, TS3Response& resp) {
  const std::string body =
      "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
      "<LocationConstraint>" +
      FRegion + "</LocationConstraint></CreateBucketConfiguration>";
  TCall call;
  call.method = "PUT";
  call.bucket = bucket;
  call.body = &body;
  call.payloadHash = S3Sign::Sha256Hex(body);
  call.headers.emplace_back("x-amz-acl", "private");
  call.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
  return S3_PERFORM(call, resp);
}

bool TS3Client::DeleteBucket(const std::string& bucket, TS3Response& resp) {
  TCall call;
  call.method = "DELETE";
  call.bucket = bucket;
  call.successStatus = 204;
  return S3_PERFORM(call, resp);
}

bool TS3Client::DeleteObject(const std::string& bucket, const std::string& key, TS3Response& resp) {
  TCall call;
  call.method = "DELETE";
  call.bucket = bucket;
  call.key = key;
  call.successStatus = 204;
  return S3_PERFORM(call, resp);
}

bool TS3Client::PutObject(const std::string& bucket, const std::string& key,
                          const std::string& body, TS3Response& resp) {
  TCall call;
  call.method = "PUT";
  call.bucket = bucket;
  call.key = key;
  call.body = &body;
  call.payloadHash = S3Sign::Sha256Hex(body);
  call.headers.emplace_back("x-amz-acl", "private");
  return S3_PERFORM(call, resp);
}

namespace {

// SHA-256 of the rest of the file in lower-case hex; false on a read error.
bool HashFile(FILE* f, std::string& hex) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  std::vector<unsigned char> buf(1 << 20);
  size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0)
    EVP_DigestUpdate(ctx, buf.data(), got);
  bool ok = !std::ferror(f);
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_DigestFinal_ex(ctx, md, &len);
  EVP_MD_CTX_free(ctx);
  hex = S3Sign::HexEncode(md, len);
  return ok;
}

void LocalFailure(TS3Response& resp, const std::string& path, int err) {
  resp = TS3Response();
  resp.Failure = s3fLocalFile;
  resp.FailureText = path + " (" + std::strerror(err) + ")";
}

}  // namespace

bool TS3Client::PutObjectFromFile(const std::string& bucket, const std::string& key,
                                  const std::string& localPath, TS3Response& resp,
                                  TS3TransferControl* control) {
  FILE* f = std::fopen(localPath.c_str(), "rb");
  if (!f) {
    LocalFailure(resp, localPath, errno);
    return false;
  }
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    LocalFailure(resp, localPath, S_ISDIR(st.st_mode) ? EISDIR : errno);
    std::fclose(f);
    return false;
  }
  if (st.st_size > MaxPutSize) {
    resp = TS3Response();
    resp.Failure = s3fTooLarge;
    resp.FailureText = localPath;
    std::fclose(f);
    return false;
  }
  TCall call;
  call.method = "PUT";
  call.bucket = bucket;
  call.key = key;
  call.upload = f;
  call.uploadSize = st.st_size;
  call.control = control;
  call.headers.emplace_back("x-amz-acl", "private");
  if (!HashFile(f, call.payloadHash) || std::fseek(f, 0, SEEK_SET) != 0) {
    LocalFailure(resp, localPath, errno);
    std::fclose(f);
    return false;
  }
  bool ok = S3_PERFORM(call, resp);
  std::fclose(f);
  if (resp.Failure == s3fLocalFile) resp.FailureText = localPath + " (" + resp.FailureText + ")";
  return ok;
}

bool TS3Client::GetObjectToFile(const std::string& bucket, const std::string& key,
                                const std::string& localPath, TS3Response& resp,
                                TS3TransferControl* control) {
  // The finished download is renamed over the target: that would swap a device,
  // a pipe or a folder (or what a link points to) for a regular file.
  struct stat st {};
  const bool replacing = stat(localPath.c_str(), &st) == 0;
  if (replacing && !S_ISREG(st.st_mode)) {
    resp = TS3Response();
    resp.Failure = s3fLocalFile;
    resp.FailureText = localPath + " (일반 파일이 아니어서 덮어쓸 수 없습니다)";
    return false;
  }
  std::string temp = localPath + ".part-XXXXXX";
  int fd = mkstemp(temp.data());  // readable by us alone while it fills
  if (fd < 0) {
    LocalFailure(resp, localPath, errno);
    return false;
  }
  // The finished file's mode: a replaced file keeps its own (a private file stays
  // private), a new one gets what the umask allows, as any new file would.
  const mode_t mode = replacing ? (st.st_mode & 0777) : (0666 & ~FileCreationMask());
  FILE* f = fdopen(fd, "wb");
  if (!f) {
    int err = errno;
    close(fd);
    unlink(temp.c_str());
    LocalFailure(resp, localPath, err);
    return false;
  }
  TCall call;
  call.bucket = bucket;
  call.key = key;
  call.sink = f;
  call.control = control;
  bool ok = S3_PERFORM(call, resp);
  bool closed = std::fflush(f) == 0;
  int err = errno;
  // Should this fail, the file stays readable by its owner only: stricter, not lost.
  if (ok) fchmod(fileno(f), mode);
  closed = (std::fclose(f) == 0) && closed;
  if (ok && !closed) {
    LocalFailure(resp, localPath, err);
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), localPath.c_str()) != 0) {
    LocalFailure(resp, localPath, errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    if (resp.Failure == s3fLocalFile && resp.FailureText.find(localPath) == std::string::npos)
      resp.FailureText = localPath + " (" + resp.FailureText + ")";
  }
  return ok;
}

bool TS3Client::GetObject(const std::string& bucket, const std::string& key, std::string& body,
                          TS3Response& resp) {
  TCall call;
  call.bucket = bucket;
  call.key = key;
  bool ok = S3_PERFORM(call, resp);
  if (ok) body = std::move(call.received);
  return ok;
}
