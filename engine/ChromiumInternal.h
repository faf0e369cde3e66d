#pragma once
// The engine layer's own page, view and browser record, shared by the component's
// source files (not for the rest of the program).

#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "engine/Chromium.h"

// A browser's page: its pop-ups and its leave question go through the component.
class TChromiumPage : public QWebEnginePage {
 public:
  TChromiumPage(TChromium* owner, QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent), FOwner(owner) {}
  int FId = 0;  // the browser this page belongs to

 protected:
  QWebEnginePage* createWindow(WebWindowType) override {
    return FOwner ? FOwner->CreatePopup() : nullptr;
  }
  bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;

 private:
  QPointer<TChromium> FOwner;
};

// A browser's view: its right-click menu is the component's (OnBeforeContextMenu).
class TChromiumView : public QWebEngineView {
 public:
  TChromiumView(TChromium* owner, QWidget* parent = nullptr)
      : QWebEngineView(parent), FOwner(owner) {}
  int FDevToolsId = 0;  // < 0 for the view of developer tools

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  // The developer tools' pages keep right-clicks to themselves and open no menu
  // on this engine: a right-click that brings no menu of the engine's within a
  // moment opens the component's menu there.
  bool FEngineMenuSince = false;
  QPointer<TChromium> FOwner;
};

struct TChromium::TBrowser {
  int id = 0;
  bool isMain = false;
  bool closing = false;
  QPointer<QWebEngineView> view;
  QPointer<TChromiumPage> page;
  bool isLoading = false;
  bool canGoBack = false;
  bool canGoForward = false;
  bool stateReported = false;
  bool reportedLoading = false;
  bool closeAsked = false;    // the client has answered CloseAction
  bool leaveUnasked = false;  // closing with every browser: the page's leave question is not asked
  // The user kept the page once. The engine answers no later close request of that
  // page, so the next close goes ahead without one.
  bool leaveDeclined = false;
};
