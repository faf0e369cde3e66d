#include "browser/ScanTools.h"

#include <cstdio>

#include "cloudwin/CloudLogic.h"

std::string CaptureFileName(int year, int month, int day, int hour, int minute) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%02d%02d", ((year % 100) + 100) % 100, month, day,
                hour, minute);
  return std::string(buf) + "화면.pdf";
}

std::string CapturePath(const std::string& downloadDir, const std::string& name) {
  return downloadDir + "/" + name;
}

std::string CaptureNumberedPath(const std::string& path, int n) {
  if (n <= 0) return path;
  const size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  return path.substr(0, dot) + " (" + std::to_string(n) + ")" + path.substr(dot);
}

std::string CaptureOpenFailedText(const std::string& path) {
  return std::string(kCaptureOpenFailedText) + "\n" + path;
}

std::string CapturePartPath(const std::string& path, int seq) {
  return path + "." + std::to_string(seq) + ".part";
}

std::string CaptureSpinnerText(int pass) {
  static const char* const kSpin[4] = {" Capturing... \\", " Capturing... |", " Capturing... /",
                                       " Capturing... -"};
  return kSpin[((pass % 4) + 4) % 4];
}

std::string CaptureSavedNotice(const std::string& path) {
  return "[" + path + "]에 저장";
}

std::string CaptureQuestion(const std::string& path) {
  return "[" + path + "]에 저장됨\nPDF 클라우드로 공유하세요\n지금 뷰잉 하겠습니까?";
}

std::string CaptureNotPlacedText(const std::string& path) {
  return "[" + path + "]에 저장할 수 없음, 다시 시도하세요";
}

std::string A4PageScript() {
  return "var css = '@page {size: A4; margin: 0;} @media print {html, body {width: 210mm; "
         "height: 297mm;}}'; var style = document.createElement('style'); style.type = "
         "'text/css'; style.appendChild(document.createTextNode(css)); "
         "document.head.appendChild(style);";
}

std::string PagePrintScript() {
  return "window.print();";
}

std::string CommentTrim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string CommentScript(const std::string& remark) {
  return "document.getElementById(\"msgComment\").textContent=" +
         ScriptStringLiteral("코멘트: " + remark) + ";";
}
