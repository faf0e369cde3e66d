// Reference for the start-up figures: the smallest Qt WebEngine window that
// loads a page (stock engine set-up, its own helper executable). Prints
// "view ready" once its event loop runs with the view in place.
#include <QApplication>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>
#include <cstdio>

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(1184, 712);
  view.load(QUrl(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("about:blank")));
  view.showMaximized();
  QTimer::singleShot(0, [] {
    std::printf("view ready\n");
    std::fflush(stdout);
  });
  return app.exec();
}
