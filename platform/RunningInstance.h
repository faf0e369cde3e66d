#pragma once
// A second start of the program while it runs. The running program holds the
// lock on its cache folder (platform/InstanceLock.h) and listens on a local
// socket there; a second start asks it to bring its window forward and ends
// without touching the running program's files.

#include <QObject>
#include <functional>
#include <string>

class QLocalServer;
class QWidget;
class TInstanceLock;

// The socket of the program that holds the lock on `cacheDir`.
std::string InstanceSocketPath(const std::string& cacheDir);

// Listens for later starts. For each, `onShow` runs on the UI thread and tells
// whether the window came forward (false while the program is closing).
class TInstanceListener : public QObject {
  Q_OBJECT
 public:
  explicit TInstanceListener(std::function<bool()> onShow, QObject* parent = nullptr);
  ~TInstanceListener() override;
  bool Listen(const std::string& socketPath);

 private:
  QLocalServer* FServer = nullptr;
  std::function<bool()> FOnShow;
};

// Shows `window` on top of the others and gives it the focus (a minimised
// window is restored to its former state).
void BringWindowForward(QWidget* window);

// Another running program holds `lock`'s folder `cacheDir`: asks it to come
// forward. True when this start ends here (the running window came forward,
// or the user was told that the program already runs); false when the running
// program ended meanwhile and this process now holds `lock` and goes on.
bool HandOverToRunningInstance(int& argc, char** argv, const std::string& cacheDir,
                               TInstanceLock& lock);
