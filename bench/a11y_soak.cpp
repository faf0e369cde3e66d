// Memory over repeated use of the main window, as a user works: switch to the
// scan mode, open a drawing in the viewer page, show a memo beside it, switch
// back to the ordinary mode and load an ordinary page. Prints, after each cycle,
// the main process's heap in use (malloc) and its resident memory, the widgets
// of the program and the objects under the main window, then the kinds of
// objects (class, name, parent) there are more of than a cycle before; at the
// end the growth per cycle over the second half of the run.
//
//   a11y_soak [cycles] [--no-scan]      (default 30 cycles; inside an X server)
//
// Run it with the desktop accessibility bus on (bench/a11y_soak.sh does both runs:
// tests/a11y/with-atspi.sh starts a private bus) and without, to tell what the
// assistive tools' side costs. The pages come from a loopback server of its own:
// the viewer page of deploy/scanpages with a drawing and a memo, and an ordinary
// page; nothing leaves the machine. --no-scan leaves the drawing and the memo out
// (mode switches and ordinary pages only).
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "engine/GlobalCEFApp.h"
#include "platform/MainUtil.h"
#include "browser/MainFormMC.h"
#include "tests/common/MainFormUi.h"
#include "browser/ToggleSwitch.h"
#include "tests/engine/TestServer.h"

namespace {

void Wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    Wait(20);
  }
  return true;
}

// The heap in use: the arenas' allocated bytes and the blocks mapped on their own.
double HeapMB() {
  const struct mallinfo2 mi = mallinfo2();
  return double(mi.uordblks + mi.hblkhd) / 1048576.0;
}

double RssMB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// The objects under `root`, itself included.
int ObjectCount(const QObject* root) {
  int n = 1;
  for (const QObject* c : root->children()) n += ObjectCount(c);
  return n;
}

// How many objects of each class (and object name, and those of its parent) there
// are under `root`.
void CountClasses(const QObject* root, std::map<QString, int>& counts) {
  QString key = QString::fromLatin1(root->metaObject()->className());
  if (!root->objectName().isEmpty()) key += " " + root->objectName();
  if (const QObject* parent = root->parent()) {
    key += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
    if (!parent->objectName().isEmpty()) key += " " + parent->objectName();
  }
  ++counts[key];
  for (const QObject* c : root->children()) CountClasses(c, counts);
}

QString Title(TMainForm* form) {
  QWebEngineView* v = form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  return v ? v->page()->title() : QString();
}

bool Loaded(TMainForm* form, const QString& title) {
  return WaitFor([&] { return Title(form) == title && !form->Chromium1->IsLoading(); }, 20000);
}

int Soak(int cycles, bool scan) {
  TTestServer server;
  QFile viewer(QStringLiteral(VX_SOURCE_DIR "/deploy/scanpages/kx5.html"));
  if (!viewer.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "a11y_soak: no viewer page\n");
    return 1;
  }
  // The server matches the whole address, query included.
  server.Pages["/kx5.html?soak=plan.KX5"] = viewer.readAll();
  server.Routes["/object?key=soak%2Fplan.KX5"] = TTestServer::Fixed(
      "image/svg+xml",
      "<svg xmlns='http://www.w3.org/2000/svg' width='1189' height='841'><rect width='1189' "
      "height='841' fill='#eee'/><path d='M40 40H1149V801H40Z' stroke='#000' fill='none'/></svg>");
  server.Routes["/object?key=soak%2Fnote.MMO"] =
      TTestServer::Fixed("text/plain; charset=utf-8", QString("현장 메모\n").repeated(40).toUtf8());
  server.Pages["/page"] =
      "<html><head><title>Page</title></head><body><h1>Ordinary page</h1>" +
      QByteArray("<p>Some text with <a href='#'>a link</a>.</p>").repeated(100) + "</body></html>";
  server.Pages["/start"] = "<html><head><title>Start</title></head><body>start</body></html>";

  auto* form = new TMainForm();
  form->Chromium1->DefaultUrl = server.Url("/start");
  form->showMaximized();
  if (!WaitFor([&] { return UiOf(form).pnNavControl->isEnabled(); }, 20000) || !Loaded(form, "Start")) {
    std::fprintf(stderr, "a11y_soak: the main window did not start\n");
    return 1;
  }
  const QString viewerUrl = server.Url("/kx5.html?soak=plan.KX5");
  std::printf("cycle  heap_MB  rss_MB  widgets  objects   (accessibility %s, %s)\n",
              qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ? "on" : "off",
              scan ? "drawing and memo" : "modes and pages only");
  std::vector<double> heap, rss;
  std::map<QString, int> classesBefore;
  for (int cycle = 0; cycle <= cycles; ++cycle) {
    if (cycle > 0) {
      UiOf(form).tgsHttpType->setChecked(true);  // scan mode: the scan home page loads
      WaitFor([&] { return !form->Chromium1->IsLoading(); }, 20000);
      if (scan) {
        form->Chromium1->LoadURL(viewerUrl);  // as the drawing window opens a drawing
        if (!Loaded(form, "plan.KX5 - KX5 도면 보기"))
          std::fprintf(stderr, "a11y_soak: the viewer page did not load (%s)\n",
                       qPrintable(Title(form)));
        form->Chromium1->ExecuteJavaScript("delphiDivMemo(\"soak/note.MMO\");");
        Wait(500);
      }
      UiOf(form).cbHttpURL->setEditText(server.Url("/page"));
      UiOf(form).tgsHttpType->setChecked(false);  // ordinary mode: the address box's page
      Loaded(form, "Page");
      form->Chromium1->LoadURL(server.Url("/start"));
      Loaded(form, "Start");
      Wait(300);
    }
    heap.push_back(HeapMB());
    rss.push_back(RssMB());
    std::printf("%5d  %7.1f  %6.1f  %7d  %7d\n", cycle, heap.back(), rss.back(),
                int(QApplication::allWidgets().size()), ObjectCount(form));
    // What the window holds more of than a cycle before.
    std::map<QString, int> classes;
    CountClasses(form, classes);
    for (QWidget* w : QApplication::allWidgets())
      if (!form->isAncestorOf(w) && w != form)
        ++classes[QStringLiteral("(outside the window) ") + w->metaObject()->className() + " " +
                  w->objectName() + " in " +
                  (w->parent() ? w->parent()->metaObject()->className() : "nothing") +
                  (w->isVisible() ? " shown" : " hidden")];
    if (cycle > 0)
      for (const auto& [name, n] : classes)
        if (n > classesBefore[name])
          std::printf("       +%d %s\n", n - classesBefore[name], qPrintable(name));
    classesBefore = classes;
    std::fflush(stdout);
  }
  const int half = cycles / 2;
  if (cycles >= 2) {
    const double n = double(cycles - half);
    std::printf("growth per cycle over cycles %d..%d: heap %.2f MB, rss %.2f MB\n", half, cycles,
                (heap.back() - heap[half]) / n, (rss.back() - rss[half]) / n);
  }
  delete form;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 30;
  bool scan = true;
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--no-scan")
      scan = false;
    else if (std::atoi(argv[i]) > 0)
      cycles = std::atoi(argv[i]);
  }
  CreateGlobalCEFApp();
  GlobalCEFApp->LogFile.clear();
  GlobalCEFApp->Cache = QDir::tempPath() + "/vx-bench-cache-a11y-soak";
  int rc = 0;
  if (GlobalCEFApp->StartMainProcess(argc, argv)) {
    QTimer::singleShot(0, [&] {
      rc = Soak(cycles, scan);
      QCoreApplication::exit(rc);
    });
    QCoreApplication::exec();
  } else {
    rc = GlobalCEFApp->ExitCode();
  }
  DestroyGlobalCEFApp();
  return rc;
}
