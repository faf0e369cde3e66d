#include "platform/RunningInstance.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/Dialogs.h"
#include "platform/InstanceLock.h"

// After Qt: the X protocol's names.
#include <xcb/xcb.h>

namespace {

// A running program that is closing lets its lock go within this time.
constexpr int kClosingWaitMs = 8000;
constexpr int kAnswerWaitMs = 5000;

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
  const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(r);
  return atom;
}

// The window system's activation on the user's behalf. The user started the
// program again, so the window comes forward as when chosen in a task bar; an
// application's own request, with its last input long ago, is refused by the
// window manager's focus-stealing guard (and, without one, by the X server).
void ActivateOnX11(QWidget* window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* c = x11->connection();
  const auto win = xcb_window_t(window->winId());
  xcb_get_geometry_reply_t* geom = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
  if (!geom) return;
  const xcb_window_t root = geom->root;
  free(geom);
  xcb_get_property_reply_t* wm = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
      nullptr);
  const bool managed = wm && xcb_get_property_value_length(wm) > 0;
  free(wm);
  if (managed) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = Atom(c, "_NET_ACTIVE_WINDOW");
    ev.data.data32[0] = 2;  // source: on the user's behalf
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
  } else {
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_STACK_MODE, above);
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, win, XCB_CURRENT_TIME);
  }
  xcb_flush(c);
}

}  // namespace

std::string InstanceSocketPath(const std::string& cacheDir) {
  return cacheDir + "/instance";
}

TInstanceListener::TInstanceListener(std::function<bool()> onShow, QObject* parent)
    : QObject(parent), FOnShow(std::move(onShow)) {}

TInstanceListener::~TInstanceListener() {
  if (FServer) FServer->close();  // removes the socket file
}

bool TInstanceListener::Listen(const std::string& socketPath) {
  const QString path = QString::fromStdString(socketPath);
  // A socket left by a program that did not end cleanly: this process holds
  // the folder's lock, so nobody listens there any more.
  QLocalServer::removeServer(path);
  FServer = new QLocalServer(this);
  FServer->setSocketOptions(QLocalServer::UserAccessOption);
  if (!FServer->listen(path)) {
    qWarning("a second start cannot reach this program: %s", qPrintable(FServer->errorString()));
    return false;
  }
  connect(FServer, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = FServer->nextPendingConnection()) {
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
      connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (!s->canReadLine()) return;
        const QByteArray line = s->readLine(64).trimmed();
        if (line != "show") {
          s->disconnectFromServer();
          return;
        }
        const bool shown = FOnShow && FOnShow();
        qInfo("second start: %s", shown ? "window brought forward" : "this program is closing");
        s->write(shown ? "shown\n" : "closing\n");
        s->flush();
        s->disconnectFromServer();
      });
    }
  });
  return true;
}

void BringWindowForward(QWidget* window) {
  if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
  ActivateOnX11(window);
}

bool HandOverToRunningInstance(int& argc, char** argv, const std::string& cacheDir,
                               TInstanceLock& lock) {
  if (AskRunningInstanceToShow(InstanceSocketPath(cacheDir), kAnswerWaitMs) == saShown) return true;
  // Closing, or not answering yet: a program on its way out lets the lock go
  // soon, and one that is just starting listens soon.
  for (int waited = 0; waited < kClosingWaitMs; waited += 100) {
    if (lock.Acquire(cacheDir) == ilrAcquired) return false;
    if (waited % 1000 == 900 &&
        AskRunningInstanceToShow(InstanceSocketPath(cacheDir), 1000) == saShown)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  QApplication app(argc, argv);
  Dialogs::ShowPlainMessageBox(nullptr, QMessageBox::Information, QStringLiteral("Vornex7"),
                               QStringLiteral("프로그램이 이미 실행 중입니다.\n"
                                              "실행 중인 프로그램 창을 사용하세요."));
  return true;
}
