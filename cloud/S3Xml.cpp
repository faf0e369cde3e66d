/*
 * Parses S3's XML answers with expat into the structs of S3Xml.h. One walker turns a parse into
 * callbacks keyed by element path; each parser collects the paths it knows into a local result,
 * checks the root name, and only then moves it into the caller's object, so a failed parse leaves
 * the output as it was. Listing names are URL-decoded afterwards when the document declares that
 * encoding.
 */
#include "cloud/S3Xml.h"

#include <expat.h>

#include <charconv>
#include <functional>

namespace {

// Walks a document and calls `onText(path, text)` at the end of every element,
// with the path of element names from the root ("Error/Code").
class TXmlWalker {
 public:
  using TOnText = std::function<void(const std::string& path, const std::string& text)>;

  // False for a document that is not well formed; `root` gets the root's name.
  bool Run(const std::string& xml, std::string& root, TOnText onText) {
    // FRoot and FPath are never reset, so each parse uses a fresh walker.
    FOnText = std::move(onText);
    XML_Parser p = XML_ParserCreate("UTF-8");
    if (!p) return false;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &TXmlWalker::Start, &TXmlWalker::End);
    XML_SetCharacterDataHandler(p, &TXmlWalker::Chars);
    // The whole document is parsed in one call marked final.
    bool ok = XML_Parse(p, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(p);
    root = FRoot;
    // A parse that recorded no root element also counts as a failure.
    return ok && !FRoot.empty();
  }

 private:
  // Element names without a namespace prefix ("s3:Key" -> "Key").
  static std::string LocalName(const XML_Char* name) {
    std::string n = name;
    size_t colon = n.rfind(':');
    // Without namespace processing expat passes qualified names as written, so the prefix is cut
    // here.
    return colon == std::string::npos ? n : n.substr(colon + 1);
  }
  static void Start(void* self, const XML_Char* name, const XML_Char**) {
    auto* w = static_cast<TXmlWalker*>(self);
    std::string n = LocalName(name);
    // Only the first element's Start sees an empty path and no root yet.
    if (w->FPath.empty() && w->FRoot.empty()) w->FRoot = n;
    // Each mark is the path length before this element: "ListBucketResult/Contents" (25
    // characters) becomes ".../Contents/Key", and End cuts it back to 25.
    w->FMarks.push_back(w->FPath.size());
    if (!w->FPath.empty()) w->FPath += '/';
    w->FPath += n;
    // Text is cleared at Start and End, so a leaf element gets all its character data while a
    // parent sees only text after its last child.
    w->FText.clear();
  }
  static void End(void* self, const XML_Char*) {
    auto* w = static_cast<TXmlWalker*>(self);
    w->FOnText(w->FPath, w->FText);
    w->FPath.resize(w->FMarks.back());
    w->FMarks.pop_back();
    w->FText.clear();
  }
  static void Chars(void* self, const XML_Char* s, int len) {
    // Expat may deliver one element's text in several pieces, hence append.
    static_cast<TXmlWalker*>(self)->FText.append(s, len);
  }

  TOnText FOnText;
  std::string FRoot, FPath, FText;
  std::vector<size_t> FMarks;
};

bool ToInt64(const std::string& s, int64_t& v) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be the number: "", "12 " and out-of-range values fail, and a leading '-'
  // is accepted but '+' is not.
  return ec == std::errc() && p == s.data() + s.size();
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes `s` in place; false when it is not validly encoded.
bool DecodeInPlace(std::string& s) {
  std::string out;
  // On failure s keeps its encoded value.
  if (!S3Xml::UrlDecode(s, out)) return false;
  s = std::move(out);
  return true;
}

}  // namespace

namespace S3Xml {

bool ParseBucketNames(const std::string& xml, std::vector<std::string>& names) {
  std::string root;
  std::vector<std::string> found;
  bool ok = TXmlWalker().Run(xml, root, [&](const std::string& path, const std::string& text) {
    // Bucket names are kept exactly as sent, without decoding.
    if (path == "ListAllMyBucketsResult/Buckets/Bucket/Name") found.push_back(text);
  });
  if (!ok || root != "ListAllMyBucketsResult") return false;
  names = std::move(found);
  return true;
}

bool ParseListBucketResult(const std::string& xml, TS3ListResult& result) {
  std::string root, encoding;
  TS3ListResult r;
  bool sizesOk = true;
  bool ok = TXmlWalker().Run(xml, root, [&](const std::string& path, const std::string& text) {
    if (path == "ListBucketResult/Contents/Key") {
      // Each Key opens a new object and a Size fills the object the latest Key opened; a Size
      // before any Key makes the answer unreadable.
      r.Objects.emplace_back();
      r.Objects.back().Key = text;
    } else if (path == "ListBucketResult/Contents/Size") {
      if (r.Objects.empty() || !ToInt64(text, r.Objects.back().Size)) sizesOk = false;
    } else if (path == "ListBucketResult/CommonPrefixes/Prefix") {
      r.CommonPrefixes.push_back(text);
    } else if (path == "ListBucketResult/IsTruncated") {
      // Only the exact text "true" marks a truncated listing.
      r.IsTruncated = text == "true";
    } else if (path == "ListBucketResult/NextMarker") {
      r.NextMarker = text;
    } else if (path == "ListBucketResult/EncodingType") {
      encoding = text;
    }
  });
  if (!ok || !sizesOk || root != "ListBucketResult") return false;
  // Decoding waits until the walk ends because EncodingType may come after the names.
  if (encoding == "url") {
    if (!DecodeInPlace(r.NextMarker)) return false;
    for (std::string& p : r.CommonPrefixes)
      if (!DecodeInPlace(p)) return false;
    for (TS3Object& o : r.Objects)
      if (!DecodeInPlace(o.Key)) return false;
  }
  result = std::move(r);
  return true;
}

bool ParseError(const std::string& xml, TS3ErrorDoc& error) {
  std::string root;
  TS3ErrorDoc e;
  bool ok = TXmlWalker().Run(xml, root, [&](const std::string& path, const std::string& text) {
    if (path == "Error/Code")
      e.Code = text;
    else if (path == "Error/Message")
      e.Message = text;
    else if (path == "Error/RequestId")
      e.RequestId = text;
  });
  // Code, Message or RequestId missing from the document stay empty.
  if (!ok || root != "Error") return false;
  error = std::move(e);
  return true;
}

bool UrlDecode(const std::string& in, std::string& out) {
  std::string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (c == '+') {
      s += ' ';
    } else if (c != '%') {
      s += c;
    } else {
      // Two characters must follow the '%': "a%2" fails, "%41b" gives "Ab", and "%2B" gives "+"
      // while a bare "+" gives a space.
      const int hi = i + 2 < in.size() ? HexValue(in[i + 1]) : -1;
      const int lo = hi >= 0 ? HexValue(in[i + 2]) : -1;
      if (lo < 0) return false;
      s += static_cast<char>(hi * 16 + lo);
      i += 2;
    }
  }
  // out is written only when the whole input decoded.
  out = std::move(s);
  return true;
}

}  // namespace S3Xml
