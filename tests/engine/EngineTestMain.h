#pragma once
// main() for window tests on the real engine: the test executable starts the
// engine the way the program does (and so also serves as the engine's
// sub-processes), with the log on standard error and a private cache folder.

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "engine/GlobalCEFApp.h"

#define VX_ENGINE_TEST_MAIN(TestClass)                                              \
  int main(int argc, char** argv) {                                                 \
    CreateGlobalCEFApp();                                                           \
    GlobalCEFApp->LogFile.clear();                                                  \
    GlobalCEFApp->Cache = QDir::tempPath() + "/vx-test-cache-" #TestClass;          \
    int rc = 0;                                                                     \
    if (GlobalCEFApp->StartMainProcess(argc, argv)) {                               \
      TestClass t;                                                                  \
      /* The tests run inside the application's event loop, as the program does. */ \
      QTimer::singleShot(0, [&] {                                                   \
        rc = QTest::qExec(&t, argc, argv);                                          \
        QCoreApplication::exit(rc);                                                 \
      });                                                                           \
      QCoreApplication::exec();                                                     \
    } else {                                                                        \
      rc = GlobalCEFApp->ExitCode();                                                \
    }                                                                               \
    DestroyGlobalCEFApp();                                                          \
    return rc;                                                                      \
  }
