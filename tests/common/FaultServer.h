#pragma once
// An HTTP server on the loopback interface for tests that need a server to
// misbehave on purpose: the test's handler answers each request on the raw
// socket. It needs neither the cloud layer nor the toolkit.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/AsciiCase.h"

// An HTTP server on 127.0.0.1 that reads one request per connection and lets the
// test's handler answer it on the raw socket. Each connection runs on a thread
// of its own; the handler may wait for Stopping() to stall.
class TFaultServer {
 public:
  struct TRequest {
    std::string head;  // request line and headers
    std::string body;
    std::string Header(const std::string& name) const;
    std::string Line() const { return head.substr(0, head.find("\r\n")); }
  };
  using THandler = std::function<void(int fd, const TRequest& req, TFaultServer& server)>;

  explicit TFaultServer(THandler handler) : FHandler(std::move(handler)) {
    FListen = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(FListen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(FListen, 16);
    socklen_t len = sizeof a;
    getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
    FPort = ntohs(a.sin_port);
    FAccept = std::thread([this] { AcceptLoop(); });
  }
  ~TFaultServer() {
    {
      std::lock_guard g(FLock);
      FStop = true;
    }
    FStopped.notify_all();
    FAccept.join();
    for (auto& t : FConns) t.join();
    close(FListen);
  }

  // "localhost:PORT": bucket hosts are BUCKET.localhost:PORT.
  std::string Endpoint() const { return "localhost:" + std::to_string(FPort); }
  std::vector<TRequest> Requests() const {
    std::lock_guard g(FLock);
    return FRequests;
  }
  // Called with each request's head as soon as it has arrived, before the body
  // is read (and before a "100 Continue" is sent for it).
  void SetOnHead(std::function<void(const TRequest&)> onHead) {
    std::lock_guard g(FLock);
    FOnHead = std::move(onHead);
  }
  // Blocks until the server is being destroyed.
  void WaitForStop() {
    std::unique_lock g(FLock);
    FStopped.wait(g, [this] { return FStop; });
  }

  static void Send(int fd, const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return;
      off += static_cast<size_t>(n);
    }
  }
  // A complete answer with a body.
  static std::string Answer(int status, const std::string& reason, const std::string& body,
                            const std::string& extraHeaders = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
           "Connection: close\r\n\r\n" + body;
  }

 private:
  void AcceptLoop() {
    for (;;) {
      {
        std::lock_guard g(FLock);
        if (FStop) return;
      }
      pollfd p{FListen, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int fd = accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      FConns.emplace_back([this, fd] { Serve(fd); });
    }
  }
  void Serve(int fd) {
    TRequest req;
    std::string data;
    char buf[65536];
    size_t headEnd;
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        close(fd);
        return;
      }
      data.append(buf, static_cast<size_t>(n));
    }
    req.head = data.substr(0, headEnd + 2);
    req.body = data.substr(headEnd + 4);
    std::function<void(const TRequest&)> onHead;
    {
      std::lock_guard g(FLock);
      onHead = FOnHead;
    }
    if (onHead) onHead(req);
    std::string cl = req.Header("content-length");
    size_t want = cl.empty() ? 0 : std::stoul(cl);
    if (req.Header("expect").find("100") != std::string::npos && req.body.size() < want)
      Send(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    while (req.body.size() < want) {
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      req.body.append(buf, static_cast<size_t>(n));
    }
    {
      std::lock_guard g(FLock);
      FRequests.push_back(req);
    }
    FHandler(fd, req, *this);
    close(fd);
  }

  THandler FHandler;
  int FListen = -1;
  int FPort = 0;
  std::thread FAccept;
  std::vector<std::thread> FConns;  // touched by the accept thread, joined after it
  mutable std::mutex FLock;
  std::condition_variable FStopped;
  bool FStop = false;
  std::vector<TRequest> FRequests;
  std::function<void(const TRequest&)> FOnHead;
};

inline std::string TFaultServer::TRequest::Header(const std::string& name) const {
  std::istringstream in(head);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (AsciiLower(line.substr(0, colon)) != name) continue;
    std::string v = line.substr(colon + 1);
    while (!v.empty() && v.front() == ' ') v.erase(0, 1);
    return v;
  }
  return "";
}
