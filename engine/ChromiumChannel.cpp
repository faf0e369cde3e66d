// The browser component's private developer-tools protocol channel: headers of the
// main frame, frames by id and name, their HTML and text, scripts at a point, a
// picture of the page (engine/DevToolsChannel.h does the protocol work).
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWindow>
#include <memory>

#include "engine/Chromium.h"
#include "engine/DevToolsChannel.h"

namespace {

// The view as it is on the screen; a null image when it is not shown.
QImage GrabViewFromScreen(QWidget* view) {
  if (!view || !view->isVisible() || view->width() <= 0 || view->height() <= 0) return {};
  QScreen* screen = view->screen();
  if (!screen) return {};
  // grabWindow(0, ...) takes coordinates relative to the screen, so the view's global position is
  // shifted by the screen's top-left. For example, a screen at (1920, 0) and a view at global
  // (2000, 100) give (80, 100).
  const QPoint at = view->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
  return screen->grabWindow(0, at.x(), at.y(), view->width(), view->height()).toImage();
}

}  // namespace

void TChromium::StartProtocolChannel() {
  // Without a main browser or a profile there is no page to attach to, so nothing is created.
  if (FMainId == 0 || !FProfile) return;
  // The channel is made only once and reused on later starts. Its header signals are re-emitted
  // with FMainId as it is when they fire.
  if (!FChannel) {
    FChannel = new TDevToolsChannel(FProfile, this);
    connect(FChannel, &TDevToolsChannel::RequestHeaders, this,
            [this](const QStringList& lines) { emit OnRequestHeaders(FMainId, lines); });
    connect(FChannel, &TDevToolsChannel::ResponseHeaders, this,
            [this](const QStringList& lines) { emit OnResponseHeaders(FMainId, lines); });
    connect(FChannel, &TDevToolsChannel::StateChanged, this,
            [this](TDevToolsChannel::TChannelState state) {
              if (state == TDevToolsChannel::dcsAttached) emit OnProtocolChannelReady();
            });
  }
  // The main page is handed over before Start, and again on every start, so a restarted channel
  // follows the current main view.
  ProtocolChannelMainPage();
  FChannel->Start();
}

bool TChromium::ProtocolChannelReady() const {
  return FChannel && FChannel->Ready();
}

void TChromium::StopProtocolChannel() {
  // Callers hold the channel through QPointer, so callbacks still pending after this delete find
  // it null and stop.
  delete FChannel;
  FChannel = nullptr;
}

void TChromium::ProtocolChannelMainPage() {
  if (!FChannel) return;
  QWebEngineView* view = BrowserView(FMainId);
  FChannel->SetMainPage(view ? view->page() : nullptr);
}

void TChromium::RetrieveHTML(const QString& frameName) {
  RetrieveFrameText(frameName, true);
}

void TChromium::RetrieveText(const QString& frameName) {
  RetrieveFrameText(frameName, false);
}

void TChromium::RetrieveFrameText(const QString& frameName, bool html) {
  QWebEngineView* view = BrowserView(FMainId);
  if (!view) return;
  // The answer goes out only as OnTextResultAvailable, and only for a string result. A failure or
  // a destroyed component emits nothing.
  QPointer<TChromium> self = this;
  auto answer = [self](bool ok, const QJsonValue& value) {
    if (self && ok && value.isString()) emit self->OnTextResultAvailable(value.toString());
  };
  // The frame's own document, read in a script world of its own; the same
  // without the channel (the page's toPlainText would take in the text of its
  // frames too).
  const QString expression =
      html ? QStringLiteral(
                 "(function(){var d=document,t=d.doctype;"
                 "return (t?new XMLSerializer().serializeToString(t)+'\\n':'')+"
                 "d.documentElement.outerHTML})()")
           : QStringLiteral("(document.body||document.documentElement).innerText");
  // Without the channel only the main frame can be read, so a named frame gets no answer at all.
  if (!ProtocolChannelReady()) {
    if (!frameName.isEmpty()) return;
    view->page()->runJavaScript(expression, QWebEngineScript::ApplicationWorld,
                                [answer](const QVariant& v) {
                                  if (v.typeId() == QMetaType::QString) answer(true, v.toString());
                                });
    return;
  }
  QPointer<TDevToolsChannel> channel = FChannel;
  FChannel->Frames(
      [channel, frameName, expression, answer](bool ok, const QList<TProtocolFrame>& frames) {
        // A failed frame list or a channel deleted in the meantime ends the request silently.
        if (!ok || !channel) return;
        for (const TProtocolFrame& f : frames) {
          // The main frame by an empty name, the others by theirs.
          const bool match = frameName.isEmpty() ? f.parentId.isEmpty() : f.name == frameName;
          if (!match) continue;
          channel->Evaluate(f.id, expression, false, answer);
          return;
        }
      });
}

void TChromium::GetFrameIdentifiers(std::function<void(bool ok, const QStringList& ids)> done) {
  GetFrameField(&TProtocolFrame::id, std::move(done));
}

void TChromium::GetFrameNames(std::function<void(bool ok, const QStringList& names)> done) {
  GetFrameField(&TProtocolFrame::name, std::move(done));
}

void TChromium::GetFrameField(QString TProtocolFrame::*field,
                              std::function<void(bool ok, const QStringList& values)> done) {
  // Without a callback there is nobody to answer, so no work is done.
  if (!done) return;
  if (!ProtocolChannelReady()) {
    // The failure is reported from the event loop, so the callback never runs before this method
    // returns.
    QTimer::singleShot(0, this, [done] { done(false, {}); });
    return;
  }
  FChannel->Frames([field, done](bool ok, const QList<TProtocolFrame>& frames) {
    QStringList values;
    // The member pointer picks the field, in the channel's frame order. For example,
    // &TProtocolFrame::name gives every frame's name, empty ones included.
    for (const TProtocolFrame& f : frames) values << f.*field;
    done(ok, values);
  });
}

void TChromium::ExecuteJavaScriptAt(const QPoint& viewPoint, const QString& code,
                                    std::function<void(bool ok)> done) {
  auto finish = [done](bool ok) {
    if (done) done(ok);
  };
  QWebEngineView* view = BrowserView(FMainId);
  if (!view || !ProtocolChannelReady()) {
    // A missing view or channel is reported as false from the event loop, as in the other
    // asynchronous calls.
    QTimer::singleShot(0, this, [finish] { finish(false); });
    return;
  }
  // View pixels to the page's CSS pixels.
  const double zoom = view->page()->zoomFactor() > 0 ? view->page()->zoomFactor() : 1.0;
  const QPointF css(viewPoint.x() / zoom, viewPoint.y() / zoom);
  QPointer<TDevToolsChannel> channel = FChannel;
  FChannel->FrameAt(css, [channel, code, finish](bool ok, const QString& frameId) {
    if (!ok || !channel) {
      finish(false);
      return;
    }
    auto run = [channel, code, finish](const QString& frame) {
      if (!channel || frame.isEmpty()) {
        finish(false);
        return;
      }
      channel->Evaluate(frame, code, true, [finish](bool ok, const QJsonValue&) { finish(ok); });
    };
    // A frame found under the point is used as it is.
    if (!frameId.isEmpty()) {
      run(frameId);
      return;
    }
    // No frame under the point: the main frame, which comes first.
    channel->Frames([run](bool ok, const QList<TProtocolFrame>& frames) {
      // A failed or empty frame list gives an empty id, which run reports as false.
      run(ok && !frames.isEmpty() ? frames.first().id : QString());
    });
  });
}

void TChromium::TakeSnapshot(std::function<void(const QImage& image)> done) {
  if (!done) return;
  // A QPointer, so a view deleted before the grab yields a null image through GrabViewFromScreen's
  // null check.
  QPointer<QWebEngineView> view = BrowserView(FMainId);
  if (!ProtocolChannelReady()) {
    QTimer::singleShot(0, this, [view, done] { done(GrabViewFromScreen(view)); });
    return;
  }
  FChannel->CaptureScreenshot([view, done](const QImage& image) {
    // A null screenshot from the channel falls back to the screen grab, which is itself null when
    // the view is hidden.
    done(image.isNull() ? GrabViewFromScreen(view) : image);
  });
}
