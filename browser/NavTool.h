#pragma once
// The main window's navigation: the top bar's handlers (mode switch, scan home,
// back, forward, reload, go, address box, zoom) and the page-status events of
// the browsers (address, title, status text, loading state and progress, load
// errors, full screen, zoom).

#include <QObject>
#include <QString>

class QComboBox;
class QKeyEvent;
class QLabel;
class QToolButton;
class QWidget;
class TChromium;
class TToggleSwitch;
class TToolHost;

// The main window's widgets the navigation works on (all the window's own).
struct TNavWidgets {
  QWidget* window = nullptr;  // its caption follows the page; full screen
  TToggleSwitch* tgsHttpType = nullptr;
  QToolButton* btn7KX3Home = nullptr;
  QToolButton* btnHttpBack = nullptr;
  QToolButton* btnHttpForward = nullptr;
  QToolButton* btnHttpReload = nullptr;
  QComboBox* cbHttpURL = nullptr;
  QToolButton* btnHttpGo = nullptr;
  QToolButton* btnHttpFontZoomIn = nullptr;
  QToolButton* btnHttpFontZoomOut = nullptr;
  QWidget* pnHttpGeneral = nullptr;  // the ordinary mode's bar
  QWidget* pnHttp7KX3 = nullptr;     // the scan tool bar
  QLabel* downloadPanel = nullptr;   // the status bar's download-folder panel
  QLabel* PanelStatusM = nullptr;    // the status line
  // The cloud buttons usable only once a drawing is open: off on every mode change.
  QToolButton* btn7KX3FilePDF = nullptr;
  QToolButton* btn7KX3FileMemo = nullptr;
};

class TNavTool : public QObject {
  Q_OBJECT
 public:
  // Connects the widgets' and the browser's events to the handlers below.
  TNavTool(TChromium& chromium, TToolHost& host, const TNavWidgets& widgets);

  void tgsHttpTypeClick();
  void btn7KX3HomeClick();
  void btnHttpBackClick();
  void btnHttpForwardClick();
  void btnHttpReloadClick();
  void btnHttpGoClick();
  // The address box's text changed by the user (typing or choosing an item).
  void cbHttpURLChange();
  // A character typed into the address box; true when the key is used up here.
  bool cbHttpURLKeyPress(QKeyEvent* e);
  void btnHttpFontZoomInClick();
  void btnHttpFontZoomOutClick();
  // Records a visited address in the address list and shows it in the box.
  void AddURL(const QString& aURL);

  void Chromium1AddressChange(int browser, const QString& url);
  void Chromium1TitleChange(int browser, const QString& title);
  void Chromium1StatusMessage(int browser, const QString& value);
  void Chromium1LoadingStateChange(int browser, bool isLoading, bool canGoBack, bool canGoForward);
  void Chromium1LoadingProgressChange(int browser, double progress);
  void Chromium1LoadError(int browser, int errorCode, const QString& errorText,
                          const QString& failedUrl);
  void Chromium1FullScreenModeChange(int browser, bool fullscreen);
  void Chromium1ZoomPctAvailable(int browser, double zoomPct);

  // The list item the address box stands on, -1 once the user has typed.
  int URLItemIndex() const { return FURLItemIndex; }

 signals:
  // The mode switch changed the mode; the print entry of the settings menu is
  // offered in ordinary mode only. Sent where the bar changes, before the
  // cloud windows close.
  void PrintAllowedChanged(bool allowed);

 private:
  TChromium& FChromium;
  TToolHost& FHost;
  const TNavWidgets FUi;
  int FURLItemIndex = -1;
};
