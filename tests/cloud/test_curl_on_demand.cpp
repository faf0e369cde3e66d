// The program's entry points into libcurl (cloud/CurlOnDemand.cpp): this test
// executable does not link libcurl, so every call below reaches the library
// only through them. An upload to a loopback server carries each kind of
// option argument (number, pointer, function, file size) and reads an answer.
#include <curl/curl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/common/FaultServer.h"

namespace {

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

  TFaultServer server([](int fd, const TFaultServer::TRequest&, TFaultServer&) {
    TFaultServer::Send(fd, TFaultServer::Answer(201, "Created", "ok"));
  });
  CURL* c = curl_easy_init();
  ASSERT_NE(c, nullptr);
  TSource source{"drawing bytes", 0};
  std::string answer;
  curl_slist* headers = curl_slist_append(nullptr, "X-Probe: 7");
  headers = curl_slist_append(headers, "Expect:");  // the body at once
  const std::string url = "http://" + server.Endpoint() + "/bucket/key";
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_URL, url.c_str()), CURLE_OK);      // string
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_UPLOAD, 1L), CURLE_OK);            // number
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers), CURLE_OK);   // object
  EXPECT_EQ(curl_easy_setopt(c, CURLOPT_READFUNCTION, Supply), CURLE_OK);  // function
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

  const std::vector<TFaultServer::TRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string request = requests[0].head + "\r\n" + requests[0].body;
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
