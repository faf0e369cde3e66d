// Measures the processor time of Delay(5000) with an otherwise idle event loop,
// next to a wait that polls the event queue without sleeping.
//   delay_cpu [milliseconds]    (runs offscreen when no X display is set)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

#include "platform/MainUtilUi.h"
#include "platform/TickCount.h"

namespace {

double CpuMs() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1000.0 +
         (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1000.0;
}

template <class F>
void Measure(const char* name, int ms, F wait) {
  const double cpu0 = CpuMs();
  QElapsedTimer wall;
  wall.start();
  wait(ms);
  const double cpu = CpuMs() - cpu0;
  const double elapsed = static_cast<double>(wall.elapsed());
  std::printf("%-28s wall %6.0f ms   cpu %7.1f ms   (%.2f%% of one core)\n", name, elapsed, cpu,
              100.0 * cpu / elapsed);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int ms = argc > 1 ? std::atoi(argv[1]) : 5000;

  Measure("Delay", ms, [](int t) { Delay(t); });
  // For comparison: processing events in a loop that never sleeps, for 1 s.
  Measure("polling loop (1 s)", 1000, [](int t) {
    const std::uint32_t end = GetTickCount() + static_cast<std::uint32_t>(t);
    while (static_cast<std::int32_t>(GetTickCount() - end) <= 0) QCoreApplication::processEvents();
  });
  return 0;
}
