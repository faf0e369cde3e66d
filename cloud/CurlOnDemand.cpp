// The transfer library, loaded on the first transfer instead of at every start.
//
// libcurl brings some twenty libraries of its own (TLS, LDAP, SSH, ...) whose
// loading and initialisation cost about 10 ms per process; the executable is
// also every engine sub-process, which never transfers anything. The program's
// few entry points into it are defined here and reach the library, opened on
// first use; the executable is linked with --as-needed, so that libcurl is not
// among the libraries loaded at start. Without the library every transfer
// fails with its own error, and the rest of the program works.
#define CURL_DISABLE_TYPECHECK  // the entry points below, not the checking macros
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct TCurlLibrary {
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_reset) easy_reset = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  decltype(&::curl_slist_append) slist_append = nullptr;
  decltype(&::curl_slist_free_all) slist_free_all = nullptr;
  bool loaded = false;
};

template <typename F>
bool Bind(void* handle, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

// Opened once, by whichever thread transfers first; never closed.
const TCurlLibrary& Curl() {
  static const TCurlLibrary lib = [] {
    TCurlLibrary l;
    void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      std::fprintf(stderr, "the transfer library cannot be loaded: %s\n", dlerror());
      return l;
    }
    l.loaded = Bind(h, "curl_global_init", l.global_init) &&
               Bind(h, "curl_easy_init", l.easy_init) &&
               Bind(h, "curl_easy_cleanup", l.easy_cleanup) &&
               Bind(h, "curl_easy_reset", l.easy_reset) &&
               Bind(h, "curl_easy_perform", l.easy_perform) &&
               Bind(h, "curl_easy_setopt", l.easy_setopt) &&
               Bind(h, "curl_easy_getinfo", l.easy_getinfo) &&
               Bind(h, "curl_easy_strerror", l.easy_strerror) &&
               Bind(h, "curl_slist_append", l.slist_append) &&
               Bind(h, "curl_slist_free_all", l.slist_free_all);
    if (!l.loaded) {
      std::fprintf(stderr, "the transfer library lacks an entry point\n");
      l = TCurlLibrary();
    }
    return l;
  }();
  return lib;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
  const TCurlLibrary& l = Curl();
  return l.loaded ? l.global_init(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
  const TCurlLibrary& l = Curl();
  return l.loaded ? l.easy_init() : nullptr;
}

// Handles exist only when the library does.
void curl_easy_cleanup(CURL* curl) {
  if (curl) Curl().easy_cleanup(curl);
}

void curl_easy_reset(CURL* curl) {
  if (curl) Curl().easy_reset(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
  return curl ? Curl().easy_perform(curl) : CURLE_FAILED_INIT;
}

// One argument follows the option, of the kind its number range names: a long,
// a pointer (object, string, blob), a function or a curl_off_t.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
  if (!curl) return CURLE_FAILED_INIT;
  const TCurlLibrary& l = Curl();
  va_list ap;
  va_start(ap, option);
  CURLcode rc;
  if (option < CURLOPTTYPE_OBJECTPOINT) {
    rc = l.easy_setopt(curl, option, va_arg(ap, long));
  } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
    rc = l.easy_setopt(curl, option, va_arg(ap, void*));
  } else if (option < CURLOPTTYPE_OFF_T) {
    rc = l.easy_setopt(curl, option, va_arg(ap, void (*)()));
  } else if (option < CURLOPTTYPE_BLOB) {
    rc = l.easy_setopt(curl, option, va_arg(ap, curl_off_t));
  } else {
    rc = l.easy_setopt(curl, option, va_arg(ap, void*));
  }
  va_end(ap);
  return rc;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
  if (!curl) return CURLE_FAILED_INIT;
  va_list ap;
  va_start(ap, info);
  void* out = va_arg(ap, void*);
  va_end(ap);
  return Curl().easy_getinfo(curl, info, out);
}

const char* curl_easy_strerror(CURLcode code) {
  const TCurlLibrary& l = Curl();
  return l.loaded ? l.easy_strerror(code) : "전송 라이브러리(libcurl)를 읽을 수 없습니다";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
  const TCurlLibrary& l = Curl();
  return l.loaded ? l.slist_append(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
  if (list) Curl().slist_free_all(list);
}

}  // extern "C"
