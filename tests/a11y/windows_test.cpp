// The find bar and the text viewer on the real engine (pages from a loopback
// server), and the main window's keyboard use: what the windows do, how they are
// reached with the keyboard, and how the accessibility bus names them.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <typeinfo>

#include "browser/CloudTool.h"
#include "browser/MainFormMC.h"
#include "browser/ToggleSwitch.h"
#include "browser/uFindFrm.h"
#include "browser/uSimpleTextViewer.h"
#include "cloudwin/DataOpenKX5.h"
#include "tests/a11y/AtspiProbe.h"
#include "tests/common/CloseMainForm.h"
#include "tests/common/MainFormUi.h"
#include "tests/common/MainWindow.h"
#include "tests/common/Screenshot.h"
#include "tests/common/PageScript.h"
#include "tests/engine/EngineTestMain.h"
#include "tests/engine/TestServer.h"

namespace {

QByteArray Page(const char* title, const char* body) {
  return QByteArray("<html><head><title>") + title + "</title></head><body>" + body +
         "</body></html>";
}

}  // namespace

class TestA11yWindows : public QObject {
  Q_OBJECT

 private:
  TTestServer server;
  TMainForm* form = nullptr;

  // The engine's answers to the find steps, in order.
  struct TFindAnswer {
    int identifier = -1, count = -1, active = -1;
    bool operator==(const TFindAnswer& o) const {
      return identifier == o.identifier && count == o.count && active == o.active;
    }
    friend char* toString(const TFindAnswer& a) {
      return qstrdup(QByteArray("search ") + QByteArray::number(a.identifier) + ", " +
                     QByteArray::number(a.count) + " matches, at " + QByteArray::number(a.active));
    }
  };
  QList<TFindAnswer> answers;

  QWebEngineView* View() const {
    return form->Chromium1->BrowserView(form->Chromium1->BrowserId());
  }
  QVariant Js(const QString& script) { return RunPageScript(View()->page(), script); }
  QString Selection() { return Js("window.getSelection().toString()").toString(); }

  // Does `act` (one find step) and returns the engine's answer to it.
  TFindAnswer Step(const std::function<void()>& act) {
    const qsizetype before = answers.size();
    act();
    if (!QTest::qWaitFor([&] { return answers.size() > before; }, 10000)) return {};
    return answers.last();
  }
  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
  void Key(Qt::Key k, Qt::KeyboardModifiers m = {}) {
    QTest::keyClick(QApplication::focusWidget(), k, m);
  }
  // Shows the bar and waits for the keyboard in its text box.
  void ShowBar() {
    FindFrm->ShowFindBar();
    QVERIFY(QTest::qWaitForWindowActive(FindFrm));
    QTRY_COMPARE(QApplication::focusWidget(), FindFrm->FindTextEdt);
  }
  bool Arrows(bool enabled) const {
    return FindFrm->FindPrevBtn->isEnabled() == enabled &&
           FindFrm->FindNextBtn->isEnabled() == enabled;
  }

 private slots:
  void initTestCase() {
    server.Pages["/start"] = Page("Start", "<p>start</p>");
    // Five matches of "apple", whatever the letter case; the second is "Apple".
    server.Pages["/find"] = Page("Find",
                                 "<p>apple one</p><p>banana</p><p>Apple two</p>"
                                 "<p>apple three</p><p>APPLE four</p><p>apple five</p>");
    qputenv("VORNEX7_START_URL", server.Url("/start").toUtf8());
    qputenv("VORNEX7_HOST_LIST", "one.example,two.example,three.example");
    form = new TMainForm();
    QVERIFY(ShowMainForm(*form));
    QTRY_COMPARE_WITH_TIMEOUT(View()->page()->title(), QStringLiteral("Start"), 20000);
    form->Chromium1->LoadURL(server.Url("/find"));
    QTRY_COMPARE_WITH_TIMEOUT(View()->page()->title(), QStringLiteral("Find"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!form->Chromium1->IsLoading(), 20000);
    connect(form->Chromium1, &TChromium::OnFindResult, this,
            [this](int browser, int identifier, int count, int active, bool) {
              QVERIFY(form->Chromium1->IsSameBrowser(browser));
              answers << TFindAnswer{identifier, count, active};
            });
  }

  void findBarLayout() {
    QVERIFY(FindFrm);
    QCOMPARE(FindFrm->parentWidget(), form);
    QCOMPARE(FindFrm->windowTitle(), QStringLiteral("Find Text"));
    QVERIFY(FindFrm->windowFlags() & Qt::Tool);
    QVERIFY(
        !(FindFrm->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!FindFrm->isModal());
    QCOMPARE(FindFrm->FSearchID, 0);
    ShowBar();
    QCOMPARE(FindFrm->size(), QSize(554, 33));
    QCOMPARE(FindFrm->FindTextEdt->geometry(), QRect(5, 5, 492, 23));
    QCOMPARE(FindFrm->FindPrevBtn->geometry(), QRect(503, 5, 23, 23));
    QCOMPARE(FindFrm->FindNextBtn->geometry(), QRect(526, 5, 23, 23));
    QCOMPARE(FindFrm->FindPrevBtn->text(), QStringLiteral("\u21E6"));
    QCOMPARE(FindFrm->FindNextBtn->text(), QStringLiteral("\u21E8"));
    QVERIFY(FindFrm->FindPrevBtn->autoRaise() && FindFrm->FindNextBtn->autoRaise());
    const QPoint centre = FindFrm->screen()->availableGeometry().center();
    QVERIFY2((FindFrm->frameGeometry().center() - centre).manhattanLength() <= 2,
             "centred on the screen");
    QVERIFY(Arrows(false));
    // As assistive tools see it: the arrows are named for what they do.
    VX_VERIFY_ATSPI("check", "--window", "Find Text", "--expect", "text|Text to find|focused",
                    "--expect", "push button|Find previous|disabled", "--expect",
                    "push button|Find next|disabled");
    FindFrm->close();
    QVERIFY(!FindFrm->isVisible());
  }

  // Each showing is a new search with a new identifier; its first step is fresh,
  // the later ones continue it, also when the text changes meanwhile.
  void identifiersAndContinuation() {
    const int id = FindFrm->FSearchID + 1;
    ShowBar();
    QCOMPARE(FindFrm->FSearchID, id);
    QVERIFY(!FindFrm->FFirstNext);
    QVERIFY(FindFrm->FindTextEdt->text().isEmpty());
    QTest::keyClicks(FindFrm->FindTextEdt, "apple");
    QVERIFY(Arrows(true));

    const struct {
      QToolButton* arrow;
      int active;
    } steps[] = {{FindFrm->FindNextBtn, 1},
                 {FindFrm->FindNextBtn, 2},
                 {FindFrm->FindNextBtn, 3},
                 {FindFrm->FindPrevBtn, 2}};
    for (const auto& s : steps) {
      QCOMPARE(Step([&] { Click(s.arrow); }), (TFindAnswer{id, 5, s.active}));
      QVERIFY(FindFrm->FFirstNext);
    }

    // A changed text continues the same search.
    QTest::keyClicks(FindFrm->FindTextEdt, " t");  // "apple t": two, three
    QCOMPARE(Step([&] { Click(FindFrm->FindNextBtn); }).identifier, id);
    QCOMPARE(answers.last().count, 2);

    // Closing ends the search and takes away the selection its match leaves behind.
    FindFrm->close();
    QTRY_COMPARE(Selection(), QString());

    // The next showing starts afresh, from the first match again.
    ShowBar();
    QCOMPARE(FindFrm->FSearchID, id + 1);
    QVERIFY(!FindFrm->FFirstNext);
    QVERIFY(FindFrm->FindTextEdt->text().isEmpty());
    QVERIFY(Arrows(false));
    QTest::keyClicks(FindFrm->FindTextEdt, "apple");
    QCOMPARE(Step([&] { Click(FindFrm->FindNextBtn); }), (TFindAnswer{id + 1, 5, 1}));
    QCOMPARE(Step([&] { Click(FindFrm->FindNextBtn); }), (TFindAnswer{id + 1, 5, 2}));

    // Clearing the text disables both arrows.
    FindFrm->FindTextEdt->selectAll();
    QTest::keyClick(FindFrm->FindTextEdt, Qt::Key_Backspace);
    QVERIFY(Arrows(false));
    FindFrm->close();

    // A bar shown again while it shows is the same search.
    ShowBar();
    FindFrm->ShowFindBar();
    QCOMPARE(FindFrm->FSearchID, id + 2);
    // Enter with an empty text sends nothing: the first step is still to come.
    Key(Qt::Key_Return);
    QVERIFY(!FindFrm->FFirstNext);
    FindFrm->close();
  }

  // Ending a search leaves its match selected, unless the selection is cleared too.
  void stopFinding() {
    QCOMPARE(Step([&] { form->Chromium1->Find(77, "APPLE", true, true, false); }),
             (TFindAnswer{77, 1, 1}));  // letter case counts here
    QCOMPARE(Selection(), QString());   // while finding, the match is only highlighted
    form->Chromium1->StopFinding(false);
    QTRY_COMPARE(Selection(), QStringLiteral("APPLE"));
    form->Chromium1->StopFinding(true);
    QTRY_COMPARE(Selection(), QString());
  }

  // Everything with the keyboard: Enter and Shift+Enter in the text box, Tab to
  // the arrows, Space and Enter on them, Escape to close.
  void findBarKeyboard() {
    ShowBar();
    const int id = FindFrm->FSearchID;
    QTest::keyClicks(FindFrm->FindTextEdt, "apple");
    QCOMPARE(Step([&] { Key(Qt::Key_Return); }), (TFindAnswer{id, 5, 1}));
    QCOMPARE(Step([&] { Key(Qt::Key_Return); }), (TFindAnswer{id, 5, 2}));
    QCOMPARE(Step([&] { Key(Qt::Key_Return, Qt::ShiftModifier); }), (TFindAnswer{id, 5, 1}));
    Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FindFrm->FindPrevBtn);
    Key(Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), FindFrm->FindNextBtn);
    QCOMPARE(Step([&] { Key(Qt::Key_Space); }), (TFindAnswer{id, 5, 2}));
    QCOMPARE(Step([&] { Key(Qt::Key_Enter); }), (TFindAnswer{id, 5, 3}));
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), FindFrm->FindPrevBtn);
    QCOMPARE(Step([&] { Key(Qt::Key_Space); }), (TFindAnswer{id, 5, 2}));
    VX_VERIFY_ATSPI("check", "--window", "Find Text", "--expect", "text|Text to find", "--expect",
                    "push button|Find previous|enabled,focused", "--expect",
                    "push button|Find next|enabled");
    Screenshot("find_bar.png");
    Key(Qt::Key_Escape);
    QVERIFY(!FindFrm->isVisible());
    QTRY_COMPARE(Selection(), QString());
  }

  void textViewer() {
    QVERIFY(SimpleTextViewerFrm);
    TSimpleTextViewerFrm* v = SimpleTextViewerFrm;
    QCOMPARE(v->windowTitle(), QStringLiteral("Simple text viewer"));
    QStringList lines = {"--------------------------",
                         "Request headers : ", "--------------------------", "Accept=text/html",
                         ""};
    for (int i = 0; i < 60; ++i) lines << QStringLiteral("X-Long-%1=").arg(i) + QString(150, 'v');

    bool checked = false;
    QTimer::singleShot(0, this, [&] {
      [&] {
        QVERIFY(QTest::qWaitForWindowActive(v));
        QVERIFY(v->isModal());
        QCOMPARE(v->size(), QSize(694, 572));
        QCOMPARE(v->minimumSize(), v->maximumSize());
        QCOMPARE(v->Memo1->geometry(), v->rect());
        QVERIFY(v->Memo1->isReadOnly());
        QCOMPARE(v->Memo1->toPlainText(), lines.join('\n'));
        QCOMPARE(v->Lines(), lines);
        QVERIFY(v->Memo1->horizontalScrollBar()->isVisible());
        QVERIFY(v->Memo1->verticalScrollBar()->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), v->Memo1);
        VX_VERIFY_ATSPI("check", "--window", "Simple text viewer", "--expect", "text|Text|focused");
        Screenshot("text_viewer.png");
        // The keyboard moves through the read-only text and copies it.
        QCOMPARE(v->Memo1->textCursor().position(), 0);
        QTest::keyClick(v->Memo1, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(v->Memo1->textCursor().position(), int(lines.join('\n').size()));
        QTest::keyClick(v->Memo1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(v->Memo1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), lines.join('\n'));
        checked = true;
      }();
      QTest::keyClick(v, Qt::Key_Escape);
    });
    v->ShowText(lines);
    QVERIFY(checked);
    QVERIFY(!v->isVisible());

    // A text with CR LF line ends replaces the lines; the next showing starts at the top.
    QTimer::singleShot(0, this, [&] {
      QVERIFY(QTest::qWaitForWindowActive(v));
      v->reject();
    });
    v->ShowText(QStringLiteral("a=1\r\nb=2\r\n"));
    QCOMPARE(v->Lines(), QStringList({"a=1", "b=2", ""}));
    QCOMPARE(v->Memo1->textCursor().position(), 0);
  }

  // Tab goes through the top bar from left to right and into the page; Space
  // starts the button that has the keyboard.
  void mainWindowKeyboard() {
    const TMainFormUi ui = UiOf(form);
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QVERIFY(UiOf(form).tgsHttpType->focusPolicy() & Qt::TabFocus);
    UiOf(form).tgsHttpType->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), UiOf(form).tgsHttpType);
    Screenshot("main_window_switch_focus.png");
    QList<QWidget*> chain = {ui.btnHttpBack,        ui.btnHttpForward, ui.btnHttpReload,
                             UiOf(form).cbHttpURL,       ui.btnHttpGo,      ui.btnHttpFontZoomIn,
                             ui.btnHttpFontZoomOut, ui.btnHttpConfig,  ui.btnMainExit};
    chain.removeIf([](QWidget* w) { return !w->isEnabled(); });  // no history forward
    QVERIFY2(chain.contains(ui.btnHttpBack) && !chain.contains(ui.btnHttpForward),
             qPrintable(QStringLiteral("back %1 forward %2 reload %3")
                            .arg(ui.btnHttpBack->isEnabled())
                            .arg(ui.btnHttpForward->isEnabled())
                            .arg(ui.btnHttpReload->isEnabled())));
    auto focused = [] {
      QWidget* f = QApplication::focusWidget();
      // The address box's keyboard is its text field.
      if (f && qobject_cast<QComboBox*>(f->parentWidget())) f = f->parentWidget();
      return f;
    };
    for (QWidget* w : chain) {
      Key(Qt::Key_Tab);
      QCOMPARE(focused(), w);
      if (w == ui.btnHttpGo) Screenshot("main_window_tab.png");
    }
    // Into the page itself: keys go to the page.
    Key(Qt::Key_Tab);
    QTRY_VERIFY(View()->isAncestorOf(QApplication::focusWidget()));
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
      QTRY_COMPARE(focused(), *it);
    }
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(focused(), UiOf(form).tgsHttpType);

    ui.btnHttpFontZoomIn->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : 110%"));
    ui.btnHttpFontZoomOut->setFocus(Qt::TabFocusReason);
    Key(Qt::Key_Space);
    QCOMPARE(UiOf(form).PanelStatusM->text(), QStringLiteral("폰트크기 : 100%"));
  }

  // The switch as assistive tools use it: named by its caption, a check box whose
  // toggle action is refused while another window holds the switch disabled.
  void switchWhileHeldDisabled() {
    QAccessibleInterface* sw = QAccessible::queryAccessibleInterface(UiOf(form).tgsHttpType);
    QVERIFY(sw && sw->actionInterface());
    QCOMPARE(sw->role(), QAccessible::CheckBox);
    QCOMPARE(sw->text(QAccessible::Name), QStringLiteral("일반 웹"));
    QVERIFY(sw->state().checkable && !sw->state().checked);
    form->MainButtonEnable(false);
    QVERIFY(
        !sw->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    sw->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(!UiOf(form).tgsHttpType->isChecked());
    QVERIFY(UiOf(form).pnHttpGeneral->isVisible() && !UiOf(form).pnHttp7KX3->isVisible());
    form->MainButtonEnable(true);
    QVERIFY(
        sw->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
  }

  // The drawing window's information line: found by its fixed name, and what
  // it shows (the first hint, then the usage) is read through its text.
  void cloudInformationLineIsRead() {
    form->Cloud().KX5Window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(form->Cloud().KX5Window()));
    VX_VERIFY_ATSPI("check", "--window", "KX5 클라우드", "--text",
                    "label|파일 정보|자주 열람 파일 다운로드 후 로컬열기 하세요");
    form->Cloud().KX5Window()->lbWebOpenFile->setText(QStringLiteral("클라우드 사용량 : 1.7mb"));
    VX_VERIFY_ATSPI("check", "--window", "KX5 클라우드", "--text",
                    "label|파일 정보|클라우드 사용량 : 1.7mb");
    Screenshot("kx5_information_line.png");
    form->Cloud().KX5Window()->close();
  }

  // The walker itself: it reports a control without a name and a table row
  // that matches nothing, and passes the same window once it is right.
  void walkerReportsWhatIsWrong() {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Walker check"));
    auto* button = new QToolButton(&w);
    button->setIcon(w.style()->standardIcon(QStyle::SP_ArrowBack));
    auto* edit = new QLineEdit(&w);
    edit->move(40, 0);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QStringList check = {"check", "--window", "Walker check", "--expect", "push button|Back"};
    TAtspiRun run = RunAtspiWalker(check);
    QCOMPARE(run.exitCode, 1);
    for (const char* problem : {"control without a name: [push button]",
                                "control without a name: [text]", "[push button] 'Back': 0 found"})
      QVERIFY2(run.output.contains(QLatin1String(problem)), qPrintable(run.output));
    button->setAccessibleName(QStringLiteral("Back"));
    edit->setAccessibleName(QStringLiteral("Where"));
    run = RunAtspiWalker(check);
    QVERIFY2(run.exitCode == 0, qPrintable(run.output));
  }

  // With the accessibility bus on, the engine hangs an object under the view for
  // every node of a page: those of the pages left behind go after the next load,
  // so going back and forth between two pages does not pile them up, and the
  // shown page's nodes stay.
  void pageObjectsDoNotPileUp() {
    QVERIFY(QAccessible::isActive());
    server.Pages["/many"] = Page("Many", QByteArray("<p>one line</p>").repeated(200).constData());
    auto live = [&] {
      int n = 0;
      for (QObject* o : View()->findChildren<QObject*>())
        if (typeid(*o) == typeid(QObject) && QAccessible::queryAccessibleInterface(o)) ++n;
      return n;
    };
    QList<qsizetype> counts;
    for (int i = 0; i < 6; ++i) {
      const bool many = i % 2 == 0;
      form->Chromium1->LoadURL(server.Url(many ? "/many" : "/start"));
      QTRY_COMPARE_WITH_TIMEOUT(View()->page()->title(), QString(many ? "Many" : "Start"), 20000);
      QTRY_VERIFY_WITH_TIMEOUT(!form->Chromium1->IsLoading(), 20000);
      QTest::qWait(500);
      if (many) QTRY_VERIFY_WITH_TIMEOUT(live() > 200, 10000);
      counts << View()->findChildren<QObject*>().size();
    }
    const QString seen = QString::number(counts[0]) + " ... " + QString::number(counts[4]);
    QVERIFY2(counts[4] <= counts[0] + 100, qPrintable(seen));
    QVERIFY2(counts[5] <= counts[1] + 100, qPrintable(seen));
  }

  void cleanupTestCase() {
    if (!form) return;
    QVERIFY(CloseMainForm(form));
    QVERIFY(!FindFrm && !SimpleTextViewerFrm);
  }
};

VX_ENGINE_TEST_MAIN(TestA11yWindows)

#include "windows_test.moc"
