#pragma once
// Pictures of what a window test shows, for a person to look at afterwards.
// They go to $VX_SCREENSHOT_DIR, or to the test's working directory (its
// folder in the build tree) when that is not set.

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QTest>
#include <QWidget>

struct TScreenshot {
  // Only this window's frame instead of the whole screen.
  const QWidget* Window = nullptr;
  // How long the windows may draw what just changed before the picture is taken.
  int SettleMs = 300;
};

// Saves the screen (or `how.Window`) as `name`, ".png" added when it has no
// suffix. A picture that cannot be written fails the running test.
inline bool Screenshot(const QString& name, const TScreenshot& how = {}) {
  QTest::qWait(how.SettleMs);
  QScreen* screen = how.Window ? how.Window->screen() : QGuiApplication::primaryScreen();
  QPixmap picture;
  if (how.Window) {
    const QRect g = how.Window->frameGeometry();
    picture = screen->grabWindow(0, g.x(), g.y(), g.width(), g.height());
  } else {
    picture = screen->grabWindow(0);
  }
  const QString dir = qEnvironmentVariable("VX_SCREENSHOT_DIR", QDir::currentPath());
  const QString path = QDir(dir).filePath(name.contains('.') ? name : name + ".png");
  if (!picture.save(path)) {
    QTest::qFail(qPrintable("screenshot " + path + " could not be written"), __FILE__, __LINE__);
    return false;
  }
  qInfo("screenshot %s", qPrintable(path));
  return true;
}
