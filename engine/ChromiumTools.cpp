// The browser component's right-click menu, developer tools and page tools:
// audio, history, the cookie store and the engine settings.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>
#include <QNetworkCookie>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <algorithm>
#include <memory>

#include "engine/ChromiumClient.h"
#include "engine/ChromiumInternal.h"
#include "engine/DevToolsChannel.h"

// --- Menu model ---

void TChromium::TCefMenuModel::AddSeparator() {
  FIds << 0;
  FCaptions << QString();
}

void TChromium::TCefMenuModel::AddItem(int commandId, const QString& caption) {
  FIds << commandId;
  FCaptions << caption;
}

QList<int> TChromium::TCefMenuModel::CommandIds() const {
  return FIds;
}

QString TChromium::TCefMenuModel::Caption(int index) const {
  return FCaptions.value(index);
}

void TChromium::ContextMenuRequested(int browser, QWebEngineView* view, const QPoint& globalPos,
                                     bool engineMenu) {
  if (!view) return;
  TContextMenuParams params;
  if (!engineMenu) {
    const QPoint p = view->mapFromGlobal(globalPos);
    params.XCoord = p.x();
    params.YCoord = p.y();
  } else if (const QWebEngineContextMenuRequest* req = view->lastContextMenuRequest()) {
    params.XCoord = req->position().x();
    params.YCoord = req->position().y();
    params.isEditable = req->isContentEditable();
    params.linkUrl = req->linkUrl().toString();
  }
  QMenu* menu = engineMenu ? view->createStandardContextMenu() : new QMenu(view);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setAccessibleName(QStringLiteral("페이지 메뉴"));
  const TCefMenuModel model = Client().ContextMenu(browser, params);
  const QList<int> ids = model.CommandIds();
  for (int i = 0; i < ids.size(); ++i) {
    if (ids[i] == 0) {
      menu->addSeparator();
    } else {
      QAction* a = menu->addAction(model.Caption(i));
      a->setProperty("vxCommand", ids[i]);
    }
  }
  emit OnBeforeContextMenu(browser, params, model);
  connect(menu, &QMenu::triggered, this, [this, browser, params](QAction* a) {
    const QVariant id = a->property("vxCommand");
    if (id.isValid()) emit OnContextMenuCommand(browser, params, id.toInt());
  });
  menu->popup(globalPos);
}

// --- Developer tools ---

namespace {

// The docked tools' frontend selects an element when it is told so, as it is
// when the user picks one in the page: the engine's own "inspect node requested"
// event, handed to the frontend's message entry. This script, in the frontend's
// document from its creation on, holds such a request until the frontend's page
// model is there: that model switches the engine's overlay on as it is made, so
// the first such command it sends tells that it can take the event. Nothing of
// this reaches the inspected page.
const char InspectScriptText[] = R"JS(
(function () {
  'use strict';
  const key = Symbol.for('vx-inspect-node');
  let ready = false, pending = 0;
  function deliver() {
    if (!ready || !pending || !window.DevToolsAPI) return;
    const node = pending;
    pending = 0;
    window.DevToolsAPI.dispatchMessage(JSON.stringify(
        {method: 'Overlay.inspectNodeRequested', params: {backendNodeId: node}}));
  }
  function watch(host) {
    if (!host || typeof host.sendMessageToBackend !== 'function' || host[key]) return;
    Object.defineProperty(host, key, {value: true});
    const send = host.sendMessageToBackend;
    host.sendMessageToBackend = function (message) {
      if (!ready && typeof message === 'string' && message.indexOf('"Overlay.enable"') !== -1) {
        try {
          const m = JSON.parse(message);
          if (m.method === 'Overlay.enable' && !m.sessionId) {
            ready = true;
            setTimeout(deliver, 0);
          }
        } catch (e) {}
      }
      return send.apply(this, arguments);
    };
  }
  let current = window.InspectorFrontendHost;
  if (current) {
    watch(current);
  } else {
    Object.defineProperty(window, 'InspectorFrontendHost', {
      configurable: true, enumerable: true,
      get: function () { return current; },
      set: function (value) { current = value; watch(value); }
    });
  }
  Object.defineProperty(window, key, {value: function (node) { pending = node; deliver(); }});
})();
)JS";

QWebEngineView* NewDevToolsView(TChromium* owner, QWebEngineProfile* profile, QWidget* parent,
                                int id) {
  auto* view = new TChromiumView(owner, parent);
  view->FDevToolsId = id;
  view->setPage(new QWebEnginePage(profile, view));
  view->setAccessibleName(QStringLiteral("개발자 도구"));
  QWebEngineScript inspect;
  inspect.setName(QStringLiteral("vx-inspect"));
  inspect.setInjectionPoint(QWebEngineScript::DocumentCreation);
  inspect.setWorldId(QWebEngineScript::MainWorld);
  inspect.setRunsOnSubFrames(false);
  inspect.setSourceCode(QString::fromLatin1(InspectScriptText));
  view->page()->scripts().insert(inspect);
  // The tools' own pages refuse bad certificates as every browser does.
  owner->RefuseCertificateErrors(view->page(), id);
  return view;
}

}  // namespace

void TChromium::ShowDevTools(const QPoint& inspectElementAt, QWidget* host) {
  TBrowser* b = Find(FMainId);
  if (!b || !b->page || !b->view || !host) return;
  if (!FDevToolsView) {
    const int id = FDevToolsId--;
    FDevToolsView = NewDevToolsView(this, FProfile, host, id);
    FDevToolsViews[id] = FDevToolsView;
    if (!host->layout()) {
      auto* lay = new QVBoxLayout(host);
      lay->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(FDevToolsView);
    b->page->setDevToolsPage(FDevToolsView->page());
  }
  FDevToolsView->show();
  if (inspectElementAt.x() == NoInspectCoord && inspectElementAt.y() == NoInspectCoord) return;
  InspectElementAt(inspectElementAt);
}

// The element is found through the private channel and handed to the docked
// tools' frontend; the page sees neither. Without the channel the tools stay as
// they are, with no element chosen (the engine's own way needs a right-click in
// the page, which the page would see).
void TChromium::InspectElementAt(const QPoint& viewPoint) {
  TBrowser* b = Find(FMainId);
  if (!b || !b->page || !FDevToolsView || !ProtocolChannelReady()) return;
  const double zoom = b->page->zoomFactor() > 0 ? b->page->zoomFactor() : 1.0;
  const QPointF css(viewPoint.x() / zoom, viewPoint.y() / zoom);
  QPointer<QWebEngineView> tools = FDevToolsView;
  FChannel->NodeAt(css, [tools](bool ok, int node) {
    if (!ok || node <= 0 || !tools) return;
    const QString call = QStringLiteral(
                             "(function (f) { if (!f) return false; f(%1); return true; })"
                             "(window[Symbol.for('vx-inspect-node')])")
                             .arg(node);
    QWebEnginePage* page = tools->page();
    // Until the frontend's document exists the call finds nothing: it is made
    // again once the frontend has loaded.
    page->runJavaScript(call, QWebEngineScript::MainWorld, [tools, call](const QVariant& done) {
      if (done.toBool() || !tools) return;
      QWebEnginePage* page = tools->page();
      auto once = std::make_shared<QMetaObject::Connection>();
      *once = QObject::connect(page, &QWebEnginePage::loadFinished, page, [page, call, once] {
        QObject::disconnect(*once);
        page->runJavaScript(call, QWebEngineScript::MainWorld);
      });
    });
  });
}

bool TChromium::DevToolsShown() const {
  return !FDevToolsView.isNull();
}

QWebEngineView* TChromium::DevToolsView() const {
  return FDevToolsView.data();
}

void TChromium::CloseDevTools(QWidget* host) {
  Q_UNUSED(host);
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->setDevToolsPage(nullptr);
  if (FDevToolsView) {
    if (auto* v = dynamic_cast<TChromiumView*>(FDevToolsView.data()))
      FDevToolsViews.erase(v->FDevToolsId);
    delete FDevToolsView.data();
  }
}

QWidget* TChromium::ShowDevToolsWindow(int browser) {
  QWebEngineView* inspected = nullptr;
  if (browser < 0) {
    auto it = FDevToolsViews.find(browser);
    if (it != FDevToolsViews.end()) inspected = it->second.data();
  } else {
    inspected = BrowserView(browser);
  }
  if (!inspected || !inspected->page()) return nullptr;
  if (QWebEnginePage* open = inspected->page()->devToolsPage()) {
    // Open already: bring its window forward.
    if (QWidget* w = QWebEngineView::forPage(open)) {
      w->window()->raise();
      w->window()->activateWindow();
      return w->window();
    }
  }
  const int id = FDevToolsId--;
  QWebEngineView* view = NewDevToolsView(this, FProfile, inspected->window(), id);
  FDevToolsViews[id] = view;
  view->setWindowFlag(Qt::Window);
  view->setAttribute(Qt::WA_DeleteOnClose);
  view->setWindowTitle(QStringLiteral("DevTools"));
  view->resize(900, 600);
  PrepareBrowserHost(view);
  inspected->page()->setDevToolsPage(view->page());
  view->show();
  return view;
}

// --- Audio ---

bool TChromium::AudioMuted() const {
  const TBrowser* b = Find(FMainId);
  return b && b->page && b->page->isAudioMuted();
}

void TChromium::SetAudioMuted(bool muted) {
  if (TBrowser* b = Find(FMainId); b && b->page) b->page->setAudioMuted(muted);
}

// --- History ---

bool TChromium::GetNavigationEntries(bool currentOnly) {
  if (!Find(FMainId)) return false;
  QTimer::singleShot(0, this, [this, currentOnly] { VisitNavigationEntry(0, currentOnly); });
  return true;
}

void TChromium::VisitNavigationEntry(int index, bool currentOnly) {
  TBrowser* b = Find(FMainId);
  if (!b || !b->page) return;
  QWebEngineHistory* history = b->page->history();
  const QList<QWebEngineHistoryItem> items =
      currentOnly ? QList<QWebEngineHistoryItem>{history->currentItem()} : history->items();
  if (index >= items.size()) return;
  const int current = currentOnly ? 0 : history->currentItemIndex();
  const bool more = Client().NavigationEntryVisited(items[index].url().toString(),
                                                    index == current, index, int(items.size()));
  if (more && index + 1 < items.size())
    QTimer::singleShot(
        0, this, [this, index, currentOnly] { VisitNavigationEntry(index + 1, currentOnly); });
}

// --- Cookie store ---

namespace {

// The profile's cookie database and its journal, in the folder `dir`.
QList<QFileInfo> CookieFiles(const QString& dir) {
  return {QFileInfo(dir + QStringLiteral("/Cookies")),
          QFileInfo(dir + QStringLiteral("/Cookies-journal"))};
}

// When the profile's cookie database was last written (ms since the epoch; 0
// when it does not exist), and a stamp that changes with every write.
qint64 CookieFileWritten(const QString& dir) {
  qint64 latest = 0;
  for (const QFileInfo& fi : CookieFiles(dir))
    if (fi.exists()) latest = std::max(latest, fi.lastModified().toMSecsSinceEpoch());
  return latest;
}

QString CookieFileStamp(const QString& dir) {
  QStringList s;
  for (const QFileInfo& fi : CookieFiles(dir))
    s << (fi.exists() ? QString::number(fi.lastModified().toMSecsSinceEpoch()) + ':' +
                            QString::number(fi.size())
                      : QStringLiteral("-"));
  return s.join(' ');
}

}  // namespace

void TChromium::WatchCookieStore() {
  if (!FProfile || FCookieProfile == FProfile) return;
  if (FCookieProfile) disconnect(FCookieProfile->cookieStore(), nullptr, this, nullptr);
  FCookieProfile = FProfile;
  FCookieChangedMs = 0;
  // Only what the store keeps on disk counts: a session cookie stays in memory
  // unless the profile keeps those too. Cookies read back from the disk at start
  // are not reported as changes.
  auto changed = [this](const QNetworkCookie& c) {
    if (c.isSessionCookie() && FCookieProfile &&
        FCookieProfile->persistentCookiesPolicy() != QWebEngineProfile::ForcePersistentCookies)
      return;
    FCookieChangedMs = QDateTime::currentMSecsSinceEpoch();
  };
  connect(FProfile->cookieStore(), &QWebEngineCookieStore::cookieAdded, this, changed);
  connect(FProfile->cookieStore(), &QWebEngineCookieStore::cookieRemoved, this, changed);
}

bool TChromium::CookieWritePending() const {
  QWebEngineProfile* profile = FProfile;
  if (!profile || profile != FCookieProfile.data() || FCookieChangedMs == 0) return false;
  // The store reports a change a moment after making it (a cookie set again comes
  // as its removal and its addition, the second possibly after a write that held
  // both): a change reported within a second after the write counts as written.
  const qint64 kReportLagMs = 1000;
  return FCookieChangedMs > CookieFileWritten(profile->persistentStoragePath()) + kReportLagMs;
}

bool TChromium::FlushCookieStore(bool flushImmediately) {
  Q_UNUSED(flushImmediately);
  QWebEngineProfile* profile = FProfile;
  if (!profile || profile->isOffTheRecord() || profile->persistentStoragePath().isEmpty())
    return false;
  // The engine writes its cookie database some 30 s after a change and has no call
  // that writes it now. Deleting a cookie that cannot exist makes it write what is
  // due at once and keeps every real cookie; the database file's change tells that
  // it wrote.
  const bool pending = CookieWritePending();
  const QString dir = profile->persistentStoragePath();
  const QString before = CookieFileStamp(dir);
  QNetworkCookie probe(
      QStringLiteral("vx-flush-%1").arg(QRandomGenerator::global()->generate64(), 0, 16).toUtf8(),
      QByteArray("0"));
  probe.setDomain(QStringLiteral("cookie-flush.invalid"));
  probe.setPath(QStringLiteral("/"));
  profile->cookieStore()->deleteCookie(probe,
                                       QUrl(QStringLiteral("https://cookie-flush.invalid/")));
  // Nothing changed since the database was last written (or since the start): it
  // holds every cookie already, and the engine may have nothing to write.
  if (!pending) {
    QTimer::singleShot(0, this, [this] { emit OnCookiesFlushed(true); });
    return true;
  }
  auto* timer = new QTimer(this);
  auto ticks = std::make_shared<int>(0);
  connect(timer, &QTimer::timeout, this, [this, timer, ticks, dir, before] {
    const bool written = CookieFileStamp(dir) != before;
    if (!written && ++*ticks < 60) return;  // 3 s
    timer->deleteLater();
    timer->stop();
    // A write was due and none came: the cookies are not all on disk.
    emit OnCookiesFlushed(written);
  });
  timer->start(50);
  return true;
}

// --- Engine settings ---

QString TChromium::PreferencesText() const {
  QWebEngineProfile* profile = FProfile;
  if (!profile) return QString();
  QStringList out;
  QWebEngineSettings* s = profile->settings();
  const TBrowser* b = Find(FMainId);
  if (b && b->page) s = b->page->settings();
  struct TAttr {
    QWebEngineSettings::WebAttribute attr;
    const char* name;
  };
  static const TAttr attrs[] = {
      {QWebEngineSettings::AutoLoadImages, "AutoLoadImages"},
      {QWebEngineSettings::JavascriptEnabled, "JavascriptEnabled"},
      {QWebEngineSettings::JavascriptCanOpenWindows, "JavascriptCanOpenWindows"},
      {QWebEngineSettings::JavascriptCanAccessClipboard, "JavascriptCanAccessClipboard"},
      {QWebEngineSettings::LinksIncludedInFocusChain, "LinksIncludedInFocusChain"},
      {QWebEngineSettings::LocalStorageEnabled, "LocalStorageEnabled"},
      {QWebEngineSettings::LocalContentCanAccessRemoteUrls, "LocalContentCanAccessRemoteUrls"},
      {QWebEngineSettings::XSSAuditingEnabled, "XSSAuditingEnabled"},
      {QWebEngineSettings::SpatialNavigationEnabled, "SpatialNavigationEnabled"},
      {QWebEngineSettings::LocalContentCanAccessFileUrls, "LocalContentCanAccessFileUrls"},
      {QWebEngineSettings::HyperlinkAuditingEnabled, "HyperlinkAuditingEnabled"},
      {QWebEngineSettings::ScrollAnimatorEnabled, "ScrollAnimatorEnabled"},
      {QWebEngineSettings::ErrorPageEnabled, "ErrorPageEnabled"},
      {QWebEngineSettings::PluginsEnabled, "PluginsEnabled"},
      {QWebEngineSettings::FullScreenSupportEnabled, "FullScreenSupportEnabled"},
      {QWebEngineSettings::ScreenCaptureEnabled, "ScreenCaptureEnabled"},
      {QWebEngineSettings::WebGLEnabled, "WebGLEnabled"},
      {QWebEngineSettings::Accelerated2dCanvasEnabled, "Accelerated2dCanvasEnabled"},
      {QWebEngineSettings::AutoLoadIconsForPage, "AutoLoadIconsForPage"},
      {QWebEngineSettings::TouchIconsEnabled, "TouchIconsEnabled"},
      {QWebEngineSettings::FocusOnNavigationEnabled, "FocusOnNavigationEnabled"},
      {QWebEngineSettings::PrintElementBackgrounds, "PrintElementBackgrounds"},
      {QWebEngineSettings::AllowRunningInsecureContent, "AllowRunningInsecureContent"},
      {QWebEngineSettings::AllowGeolocationOnInsecureOrigins, "AllowGeolocationOnInsecureOrigins"},
      {QWebEngineSettings::AllowWindowActivationFromJavaScript,
       "AllowWindowActivationFromJavaScript"},
      {QWebEngineSettings::ShowScrollBars, "ShowScrollBars"},
      {QWebEngineSettings::PlaybackRequiresUserGesture, "PlaybackRequiresUserGesture"},
      {QWebEngineSettings::WebRTCPublicInterfacesOnly, "WebRTCPublicInterfacesOnly"},
      {QWebEngineSettings::JavascriptCanPaste, "JavascriptCanPaste"},
      {QWebEngineSettings::DnsPrefetchEnabled, "DnsPrefetchEnabled"},
      {QWebEngineSettings::PdfViewerEnabled, "PdfViewerEnabled"},
  };
  out << QStringLiteral("[settings]");
  for (const TAttr& a : attrs)
    out << QStringLiteral("%1=%2").arg(QLatin1String(a.name), s->testAttribute(a.attr)
                                                                  ? QStringLiteral("true")
                                                                  : QStringLiteral("false"));
  out << QString() << QStringLiteral("[fonts]");
  struct TFont {
    QWebEngineSettings::FontFamily family;
    const char* name;
  };
  static const TFont fonts[] = {{QWebEngineSettings::StandardFont, "StandardFont"},
                                {QWebEngineSettings::FixedFont, "FixedFont"},
                                {QWebEngineSettings::SerifFont, "SerifFont"},
                                {QWebEngineSettings::SansSerifFont, "SansSerifFont"},
                                {QWebEngineSettings::CursiveFont, "CursiveFont"},
                                {QWebEngineSettings::FantasyFont, "FantasyFont"},
                                {QWebEngineSettings::PictographFont, "PictographFont"}};
  for (const TFont& f : fonts)
    out << QStringLiteral("%1=%2").arg(QLatin1String(f.name), s->fontFamily(f.family));
  out << QStringLiteral("MinimumFontSize=%1").arg(s->fontSize(QWebEngineSettings::MinimumFontSize))
      << QStringLiteral("MinimumLogicalFontSize=%1")
             .arg(s->fontSize(QWebEngineSettings::MinimumLogicalFontSize))
      << QStringLiteral("DefaultFontSize=%1").arg(s->fontSize(QWebEngineSettings::DefaultFontSize))
      << QStringLiteral("DefaultFixedFontSize=%1")
             .arg(s->fontSize(QWebEngineSettings::DefaultFixedFontSize))
      << QStringLiteral("DefaultTextEncoding=%1").arg(s->defaultTextEncoding());
  out << QString() << QStringLiteral("[profile]")
      << QStringLiteral("StorageName=%1").arg(profile->storageName())
      << QStringLiteral("OffTheRecord=%1").arg(profile->isOffTheRecord() ? "true" : "false")
      << QStringLiteral("PersistentStoragePath=%1").arg(profile->persistentStoragePath())
      << QStringLiteral("CachePath=%1").arg(profile->cachePath())
      << QStringLiteral("HttpCacheType=%1").arg(int(profile->httpCacheType()))
      << QStringLiteral("HttpCacheMaximumSize=%1").arg(profile->httpCacheMaximumSize())
      << QStringLiteral("PersistentCookiesPolicy=%1").arg(int(profile->persistentCookiesPolicy()))
      << QStringLiteral("HttpUserAgent=%1").arg(profile->httpUserAgent())
      << QStringLiteral("HttpAcceptLanguage=%1").arg(profile->httpAcceptLanguage())
      << QStringLiteral("SpellCheckEnabled=%1")
             .arg(profile->isSpellCheckEnabled() ? "true" : "false")
      << QStringLiteral("DownloadPath=%1").arg(profile->downloadPath());
  static const char* const policies[] = {"default", "default_public_and_private_interfaces",
                                         "default_public_interface_only",
                                         "disable_non_proxied_udp"};
  out << QString() << QStringLiteral("[webrtc]")
      << QStringLiteral("IPHandlingPolicy=%1").arg(QLatin1String(policies[WebRTCIPHandlingPolicy]))
      << QStringLiteral("PolicyInEffect=%1").arg(WebRTCPolicyInEffect() ? "true" : "false");
  return out.join('\n') + '\n';
}

void TChromium::SavePreferences(const QString& file) {
  const QString text = PreferencesText();
  bool ok = false;
  if (!text.isEmpty() && !file.isEmpty()) {
    // Written whole or not at all: a failed write leaves no half file behind.
    QSaveFile out(file);
    ok = out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit();
  }
  // The engine answers from its own loop.
  QTimer::singleShot(0, this, [this, ok] { emit OnPrefsAvailable(ok); });
}
