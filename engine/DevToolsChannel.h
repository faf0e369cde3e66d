#pragma once
// A private channel to the engine's developer-tools protocol, inside the process
// and without any network port. It gives the program what the engine's page API
// lacks: request and response headers, frames by id and name, scripts and text of
// any frame, a picture of the page.
//
// How it works: a hidden page that never navigates (the "dummy") gets a hidden
// developer-tools page of its own (the "hub"). The engine loads its bundled
// developer-tools frontend into the hub and connects the hub's bridge object to
// the dummy's protocol session. A script of ours, put into the hub before its
// document exists, keeps the bundled frontend from starting, takes over the
// bridge (InspectorFrontendHost.sendMessageToBackend out, DevToolsAPI.dispatchMessage
// and dispatchMessageChunk in) and passes each protocol message to C++ as a
// console message with a private prefix. From that session, Target.attachToTarget
// (flat mode) opens a session to the main page, independent of any developer
// tools the user opens on it.
//
// Console messages rather than a web channel: they need no extra module and no
// transport script in the hub, arrive in order on the UI thread, and carry the
// bridge's own failure report the same way.

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QTimer;
class QWebEnginePage;
class QWebEngineProfile;
class THubPage;

// The header lines of a protocol header object: one "name=value" line per header
// in the order given; a value the engine joined with "\n" (a header sent several
// times, such as two Set-Cookie values) gives one line per value. `headers` is an
// array of [name, value] pairs (the hub keeps the engine's order that way) or an
// object.
QStringList HeaderLines(const QJsonValue& headers);

// Joins the network events of one page into the header lists of its main frame.
// A request's headers come from Network.requestWillBeSent (without Cookie and a
// few others) and Network.requestWillBeSentExtraInfo (as sent); a response's from
// Network.responseReceived (without Set-Cookie) and Network.responseReceivedExtraInfo
// (all of them). Only the base events name the frame; the ExtraInfo events arrive
// before or after their base event. Both are joined by request id (and, after a
// redirect, by leg: one ExtraInfo per leg, in order); the ExtraInfo headers win,
// and the base event's headers stand in when no ExtraInfo comes (a response from
// the cache). Requests of other frames and of workers are left out.
class TMainFrameHeaders {
 public:
  std::function<void(const QStringList& lines)> OnRequest;
  std::function<void(const QStringList& lines)> OnResponse;
  QString MainFrameId;  // the page's target id, which is its main frame's id

  // One protocol event of the page's session (other events are ignored).
  void Event(const QString& method, const QJsonObject& params);
  void Reset() { FEntries.clear(); }
  int Pending() const { return int(FEntries.size()); }

 private:
  struct TEntry {
    int mainFrame = -1;  // -1 not known yet (only ExtraInfo seen), 0 no, 1 yes
    int legs = 0;        // requestWillBeSent events: 1, and one more per redirect
    bool hasRequestBase = false, hasResponseBase = false;
    bool requestDone = false, responseDone = false;    // of the current leg
    QStringList requestBase, responseBase;             // of the current leg
    QList<QStringList> requestExtras, responseExtras;  // of every leg, in order
    qint64 touched = 0;
  };
  void TryRequest(TEntry& e, bool final);
  void TryResponse(TEntry& e, bool final);
  qint64 FTouches = 0;
  std::map<QString, TEntry> FEntries;
};

// A frame of a page: its engine id, name (empty when it has none), address and parent.
struct TProtocolFrame {
  QString id, name, url, parentId;
};

class TDevToolsChannel : public QObject {
  Q_OBJECT
 public:
  enum TChannelState {
    dcsIdle,           // not started
    dcsStarting,       // the hub is loading
    dcsBridgeMissing,  // the engine's frontend bridge has changed: no channel
    dcsFailed,         // the hub did not answer
    dcsHubReady,       // the hub answers; no session to the main page (yet)
    dcsAttached        // the session to the main page answers: ready
  };
  using TReply = std::function<void(bool ok, const QJsonObject& result)>;

  // Pages of the channel are made in `profile` (not owned; it must outlive the channel).
  explicit TDevToolsChannel(QWebEngineProfile* profile, QObject* parent = nullptr);
  ~TDevToolsChannel() override;

  // The page to attach to (nullptr: none). A new page means a new session.
  void SetMainPage(QWebEnginePage* page);
  // Builds the hub and attaches to the main page; returns at once. Idempotent,
  // except that a channel that failed (dcsFailed) starts afresh.
  void Start();
  TChannelState State() const { return FState; }
  bool Ready() const { return FState == dcsAttached; }
  QString LastError() const { return FError; }
  // Milliseconds from Start() to the first answer of the main page's session (-1: not yet).
  qint64 ReadyAfterMs() const { return FReadyAfterMs; }
  // Every command fails after this long without an answer.
  int TimeoutMs = 5000;
  // The hidden developer-tools page that carries the channel (for diagnostics and
  // tests); nullptr when there is none.
  QWebEnginePage* HubPage() const;

  // A command to the main page's session; `done` always runs once, later (ok false:
  // no session, an error answer or no answer in time).
  void SendToMain(const QString& method, const QJsonObject& params, TReply done);

  // --- Operations on the main page ---
  // The frames: the main frame first, then the others in document order. Frames
  // kept in other renderers follow the frames of their parent's renderer among
  // their siblings.
  void Frames(std::function<void(bool ok, const QList<TProtocolFrame>& frames)> done);
  // Evaluates `expression` in frame `frameId`: in a private world of the frame
  // (`pageWorld` false; reads the document without meeting the page's scripts) or
  // in the page's own world. `value` is the result by value; a script that throws
  // gives ok false.
  void Evaluate(const QString& frameId, const QString& expression, bool pageWorld,
                std::function<void(bool ok, const QJsonValue& value)> done);
  // The frame at `cssPoint` (the page's CSS pixels, as from the view's top left).
  // Empty id with ok true: no frame there (outside every document).
  void FrameAt(const QPointF& cssPoint, std::function<void(bool ok, const QString& frameId)> done);
  // The element at `cssPoint` (as FrameAt): its backend node id, which names the
  // same element in every session to the page, the visible developer tools'
  // included. 0 with ok true: no element there.
  void NodeAt(const QPointF& cssPoint, std::function<void(bool ok, int backendNodeId)> done);
  // The page as shown (iframes included); a null image on failure.
  void CaptureScreenshot(std::function<void(const QImage& image)> done);

 signals:
  void StateChanged(TDevToolsChannel::TChannelState state);
  void RequestHeaders(const QStringList& lines);
  void ResponseHeaders(const QStringList& lines);

 private:
  struct TPending {
    TReply done;
    qint64 deadline = 0;
    QString session;
  };
  void BuildHub();
  void TearDownHub();
  void RebuildHubLater();
  void SetState(TChannelState state, const QString& error = QString());
  void HubMessage(const QString& kind, const QString& text);
  void Dispatch(const QJsonObject& msg);
  void Send(const QString& session, const QString& method, const QJsonObject& params, TReply done,
            int timeoutMs = 0);
  void FailLater(TReply done);
  void SweepTimeouts();
  void FailPending(const QString& session, bool all);
  void Probe(int attempt);
  void AttachMain();
  void TryCandidates(QStringList targets, int generation);
  void MainAttached(const QString& targetId, const QString& session);
  void EnableMain(bool first);
  void MainLost();
  void PageWorldContext(const QString& frameId, std::function<void(int contextId)> done);
  void AutoAttach(const QString& session);

  QWebEngineProfile* FProfile;
  QPointer<QWebEnginePage> FMainPage;
  QPointer<QWebEnginePage> FDummy;
  QPointer<THubPage> FHub;
  TChannelState FState = dcsIdle;
  QString FError;
  QString FToken;  // makes the hub's names and the page marker private to this channel
  int FHubGeneration = 0;
  int FRebuilds = 0;  // hubs built again since the last one answered
  int FAttachGeneration = 0;
  bool FAttaching = false;
  bool FMainCrashed = false;
  QString FMainTarget, FMainSession;
  QString FChunks;  // a long message arriving in pieces
  int FNextId = 0;
  std::map<int, TPending> FPending;
  QTimer* FSweep = nullptr;
  QElapsedTimer FClock;
  qint64 FReadyAfterMs = -1;
  QHash<QString, int> FPageWorlds;  // frame id -> the page world's context id (last seen)
  // Frames kept in renderers of their own (another site, with site isolation on)
  // have sessions of their own, opened by the engine under the main session.
  QHash<QString, QString> FChildSessions;  // session -> its root frame's id
  QHash<QString, QString> FFrameSessions;  // frame id -> session, as last seen
  QString SessionOf(const QString& frameId) const;
  void SendToFrame(const QString& frameId, const QString& method, const QJsonObject& params,
                   TReply done);
  TMainFrameHeaders FHeaders;
};
