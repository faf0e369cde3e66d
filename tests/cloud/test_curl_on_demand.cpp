// The program's entry points into libcurl (cloud/CurlOnDemand.cpp): this test
// executable does not link libcurl, so every call below reaches the library
// only through them. An upload to a loopback server carries each kind of
// option argument (number, pointer, function, file size) and reads an answer.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Accepts one connection, reads the request up to its declared body and answers 201.
class TOneAnswerServer {
 public:
  TOneAnswerServer() {
    FListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListen, 1);
    socklen_t len = sizeof a;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FThread = std::thread([this] { Serve(); });
  }
  ~TOneAnswerServer() {
    Request();
    close(FListen);
  }
  int Port() const { return FPort; }
  // What arrived, once the answer has gone.
  const std::string& Request() {
    if (FThread.joinable()) FThread.join();
    return FRequest;
  }

 private:
  void Serve() {
    const int c = accept(FListen, nullptr, nullptr);
    if (c < 0) return;
    char buf[4096];
    size_t body = std::string::npos;
    for (;;) {
      const ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) break;
      FRequest.append(buf, size_t(n));
      const size_t end = FRequest.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      if (body == std::string::npos) {
        const size_t cl = FRequest.find("Content-Length: ");
        body = cl == std::string::npos ? 0 : std::stoul(FRequest.substr(cl + 16));
      }
      if (FRequest.size() >= end + 4 + body) break;
    }
    const char answer[] = "HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
    (void)!write(c, answer, sizeof answer - 1);
    close(c);
  }

  int FListen = -1;
  int FPort = 0;
  std::string FRequest;
  std::thread FThread;
};

size_t Collect(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

struct TSource {
  std::string text;
  size_t at = 0;
};
size_t Supply(char* out, size_t size, size_t n, void* user) {
  auto* s = static_cast<TSource*>(user);
  const size_t k = std::min(size * n, s->text.size() - s->at);
  std::memcpy(out, s->text.data() + s->at, k);
  s->at += k;
  return k;
}

}  // namespace

TEST(CurlOnDemand, OpenedOnFirstUseAndCarriesEveryKindOfOption) {
  // Nothing has used the library yet: it is not loaded.
  EXPECT_EQ(dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD), nullptr);
  ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
  void* loaded = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
  EXPECT_NE(loaded, nullptr);
  if (loaded) dlclose(loaded);

  TOneAnswerServer server;
  CURL* c = curl_easy_init();
  ASSERT_NE(c, nullptr);
  TSource source{"drawing bytes", 0};
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "X-Probe: 7");
  headers = curl_slist_append(headers, "Expect:");  // the body at once
  const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/bucket/key";
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_URL, url.c_str()), CURLE_OK);             // string
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_UPLOAD, 1L), CURLE_OK);                   // number
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers), CURLE_OK);          // object
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_READFUNCTION, Supply), CURLE_OK);         // function
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_READDATA, &source), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(source.text.size())),
            CURLE_OK);  // file size
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect), CURLE_OK);
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_WRITEDATA, &answer), CURLE_OK);
  EXPECT_EQ(curl_easy_perform(c), CURLE_OK);
  long status = 0;
  EXPECT_EQ(curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status), CURLE_OK);
  EXPECT_EQ(status, 201);
  EXPECT_EQ(answer, "ok");
  curl_easy_reset(c);
  curl_easy_cleanup(c);
  curl_slist_free_all(headers);

  const std::string& request = server.Request();
  EXPECT_EQ(request.rfind("PUT /bucket/key HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("X-Probe: 7\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("Content-Length: 13\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.substr(request.size() - 13), "drawing bytes");

  // The library's own texts come through.
  EXPECT_STREQ(curl_easy_strerror(CURLE_OK), "No error");
  // A handle that could not be made is refused, not followed.
  EXPECT_EQ(curl_easy_perform(nullptr), CURLE_FAILED_INIT);
  EXPECT_EQ(curl_easy_setopt(nullptr, CURLOPT_UPLOAD, 1L), CURLE_FAILED_INIT);
}
