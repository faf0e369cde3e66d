#pragma once
// A small HTTP server on loopback for the window tests: fixed pages by path,
// 404 for the rest, and "/hang", which never answers. A page may carry its own
// content type and extra header lines (a header may repeat). A route's handler
// writes the whole answer itself (streams, cut bodies, no length).

#include <QByteArrayList>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <functional>
#include <QTcpSocket>

class TTestServer : public QTcpServer {
 public:
  QMap<QString, QByteArray> Pages;        // path -> HTML
  QMap<QString, QByteArray> Types;        // path -> Content-Type (HTML when not given)
  QMap<QString, QByteArrayList> Headers;  // path -> extra lines "Name: value"
  using THandler = std::function<void(QTcpSocket*)>;
  QMap<QByteArray, THandler> Routes;      // path -> handler, before the pages
  int Requests = 0;

  TTestServer() {
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { Answer(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }

  QString Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }
  // The same server under another host name (another origin): "localhost".
  QString UrlOn(const QString& host, const QString& path) const {
    return QStringLiteral("http://%1:%2%3").arg(host).arg(serverPort()).arg(path);
  }

  static QByteArray Head(const QByteArray& type, qint64 length, const QByteArray& extra = {}) {
    QByteArray h = "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n" + extra;
    if (length >= 0) h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return h + "Connection: close\r\n\r\n";
  }
  // A route with a whole answer, after which the connection closes.
  static THandler Fixed(const QByteArray& type, const QByteArray& body,
                        const QByteArray& extra = {}) {
    return [=](QTcpSocket* s) {
      s->write(Head(type, body.size(), extra) + body);
      s->disconnectFromHost();
    };
  }

 private:
  void Answer(QTcpSocket* s) {
    QByteArray req = s->property("req").toByteArray() + s->readAll();
    s->setProperty("req", req);
    if (!req.contains("\r\n\r\n")) return;
    s->setProperty("req", QByteArray());
    ++Requests;
    const QByteArray path = req.split(' ').value(1);
    if (path == "/hang") return;
    if (Routes.contains(path)) {
      Routes[path](s);
      return;
    }
    const QString key = QString::fromUtf8(path);
    const bool found = Pages.contains(key);
    const QByteArray body = found ? Pages.value(QString::fromUtf8(path))
                                  : QByteArray("<html><body>not found</body></html>");
    QByteArray head = found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    for (const QByteArray& line : Headers.value(key)) head += line + "\r\n";
    head += "Content-Type: " + Types.value(key, "text/html; charset=utf-8") +
            "\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\nConnection: keep-alive\r\n\r\n";
    s->write(head + body);
  }
};
