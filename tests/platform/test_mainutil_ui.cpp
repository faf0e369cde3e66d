// The window-bound helpers in a real X server: Delay, the toast and the busy popup.
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <thread>

#include "platform/MainUtil.h"
#include "platform/MainUtilUi.h"
#include "platform/SubReadbox.h"
#include "platform/UserNotice.h"
#include "tests/common/Screenshot.h"

namespace {

// Records every status text, whether set at once or posted, in one list so tests can compare exact
// sequences. Messages are dropped and every confirmation answers no, so no dialog can hold up a
// test.
class TRecordingNotice : public TUserNotice {
 public:
  void SetStatus(const std::string& text) override { Status.push_back(text); }
  void PostStatus(const std::string& text) override { Status.push_back(text); }
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
  // Cleared by init before each test, so a comparison sees only that test's texts.
  std::vector<std::string> Status;
};

}  // namespace

class TestMainUtilUi : public QObject {
  Q_OBJECT

 private:
  TRecordingNotice FNotice;
  // The notice that was in place before initTestCase; cleanupTestCase puts it back.
  TUserNotice* FPrevious = nullptr;
  std::unique_ptr<QWidget> FMain;

  // A stand-in for the main window: an 800 x 600 window, shown and active.
  QWidget* ShowMain() {
    // Assigning a new window destroys any window left over from an earlier call before this one is
    // shown.
    FMain = std::make_unique<QWidget>();
    FMain->setWindowTitle("main");
    FMain->setGeometry(200, 150, 800, 600);
    FMain->show();
    FMain->activateWindow();
    // This only warns, so the test carries on when the window manager will not activate the
    // window.
    if (!QTest::qWaitForWindowActive(FMain.get())) qWarning("main window not active");
    return FMain.get();
  }

 private slots:
  // The recorder replaces the program's notice before any test runs, so every Toast and status
  // call lands in FNotice.
  void initTestCase() { FPrevious = SetUserNotice(&FNotice); }
  void cleanupTestCase() {
    SetUserNotice(FPrevious);
    // The busy popup is created once and reused by every test (busyPopupIsMadeOnce checks the
    // pointer stays the same), so it is torn down only here.
    DestroySubReadBox();
  }
  void init() { FNotice.Status.clear(); }
  void cleanup() { FMain.reset(); }

  // --- Delay ---

  void delayRunsEventsWhileItWaitsAndWaitsTheFullTime() {
    int fired = 0;
    // Both timers, at 30 and 60 ms, fall inside the 200 ms wait. A count of 2 shows that Delay
    // dispatches events while it waits instead of sleeping.
    QTimer::singleShot(30, [&] { ++fired; });
    QTimer::singleShot(60, [&] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    Delay(200);
    // Delay must not return early once the event queue runs dry.
    QVERIFY(clock.elapsed() >= 200);
    QCOMPARE(fired, 2);
  }

  void delayZeroStillProcessesPendingEvents() {
    bool ran = false;
    // A queued call waits in the event queue until the loop runs. Delay(0) must still drain it
    // even though it has no time to wait.
    QMetaObject::invokeMethod(
        qApp, [&] { ran = true; }, Qt::QueuedConnection);
    Delay(0);
    QVERIFY(ran);
    Delay(-5);  // a negative time is no time
  }

  void delayCarriesOutDeferredDeletes() {
    // QPointer becomes null when its object is destroyed, so isNull shows the deferred delete ran
    // during the wait.
    QPointer<QObject> doomed = new QObject;
    QTimer::singleShot(10, doomed.data(), &QObject::deleteLater);
    Delay(100);
    QVERIFY(doomed.isNull());
  }

  // --- Toast ---

  void toastWithoutBoxOnlySetsTheStatus() {
    QWidget* main = ShowMain();
    // With false, Toast only reports the text as status, and no TToast child is created.
    Toast(false, main, QStringLiteral("[/tmp/a.pdf]에 저장"));
    QCOMPARE(FNotice.Status, std::vector<std::string>{"[/tmp/a.pdf]에 저장"});
    QVERIFY(main->findChildren<TToast*>().isEmpty());
  }

  void toastBoxLooksAndSitsAsDesignedAndGoesAfterOneAndAHalfSeconds() {
    QWidget* main = ShowMain();
    // The toast's font family is then expected to be Arial. The global is cleared at the end so
    // later tests see the owner's font.
    gZoomFont = "Arial";
    const QString msg = QStringLiteral("KX5Brower 초기화 중... 잠시만");
    QElapsedTimer clock;
    // The clock starts before Toast, so the 1450 ms bound below measures the toast's whole life.
    clock.start();
    Toast(true, main, msg);
    QCOMPARE(FNotice.Status, std::vector<std::string>{msg.toStdString()});

    const auto toasts = main->findChildren<TToast*>();
    QCOMPARE(toasts.size(), 1);
    QPointer<TToast> t = toasts.first();
    QVERIFY(t->isVisible());
    // The caption is padded with two spaces on each side.
    QCOMPARE(t->Caption(), QStringLiteral("  ") + msg + QStringLiteral("  "));
    QVERIFY(t->font().bold());
    QCOMPARE(t->font().pointSize(), 10);
    QCOMPARE(t->font().family(), QStringLiteral("Arial"));
    QCOMPARE(t->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(t->palette().color(QPalette::Window),
             main->palette().color(QPalette::Active, QPalette::Highlight));
    QVERIFY(t->autoFillBackground());

    const QFontMetrics fm(t->font());
    // The size rule is caption width plus 80 by font height plus 20. For example, a caption 300 px
    // wide in a font 20 px high gives a 380 x 40 box.
    QCOMPARE(t->width(), fm.horizontalAdvance(t->Caption()) + 80);
    QCOMPARE(t->height(), fm.height() + 20);
    const QSize outer = main->frameGeometry().size();
    // The position is in the owner's coordinates and centred on the owner's frame size. For
    // example, an 800 x 600 frame and a 380 x 40 box give (400 - 190, 300 - 20) = (210, 280).
    QCOMPARE(t->pos(),
             QPoint(outer.width() / 2 - t->width() / 2, outer.height() / 2 - t->height() / 2));
    QVERIFY(t->width() > 200 && t->width() < 600);  // the measure is sane

    // The window manager maximises the main window after it is shown: the box
    // follows the owner's new size.
    main->resize(1000, 700);
    // QTRY polls because the toast re-centres on a later event after the resize, not inside resize
    // itself.
    QTRY_COMPARE(t->pos(), QPoint(main->frameGeometry().width() / 2 - t->width() / 2,
                                  main->frameGeometry().height() / 2 - t->height() / 2));

    // The wait lets the toast paint before the screenshot. The shot is taken only if the toast has
    // not already gone.
    QTest::qWait(300);
    if (t && t->isVisible()) Screenshot("toast", {.SettleMs = 0});
    // The toast must hide within 5 s, yet not before about 1.5 s. The 50 ms of slack covers timer
    // rounding.
    QTRY_VERIFY_WITH_TIMEOUT(t.isNull() || !t->isVisible(), 5000);
    QVERIFY2(clock.elapsed() >= 1450, qPrintable(QString::number(clock.elapsed())));
    // Hiding is followed by deletion of the object itself.
    QTRY_VERIFY_WITH_TIMEOUT(t.isNull(), 2000);
    gZoomFont.clear();
  }

  void emptyToastKeepsTheOwnersFaceAndIsSmall() {
    QWidget* main = ShowMain();
    QFont ownerFont(QStringLiteral("DejaVu Serif"));
    main->setFont(ownerFont);
    gZoomFont.clear();
    // With no text and no zoom font, the toast takes the owner's font family. The caption is then
    // only the four padding spaces.
    Toast(true, main, QString());
    TToast* t = main->findChild<TToast*>();
    QVERIFY(t);
    QCOMPARE(t->font().family(), main->font().family());
    const QFontMetrics fm(t->font());
    // The box is the advance of four spaces plus 80, by the font height plus 20.
    QCOMPARE(t->size(), QSize(fm.horizontalAdvance(QStringLiteral("    ")) + 80, fm.height() + 20));
    QVERIFY(t->width() < 120 && t->height() < 60);
  }

  void toastsAreIndependentAndSurviveTheirOwner() {
    QWidget* main = ShowMain();
    // The toast is parented to main. Each toast times out on its own, as the checks below show.
    new TToast(main, QStringLiteral("one"));
    // Staggering the two toasts by a second lets the first expire while the second is still alive.
    Delay(1000);
    new TToast(main, QStringLiteral("two"));
    auto toasts = main->findChildren<TToast*>();
    QCOMPARE(toasts.size(), 2);
    // findChildren returns children in the order they were added, so index 0 is "one".
    QPointer<TToast> first = toasts[0], second = toasts[1];
    // The first goes on its own time while the second stays.
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
    QVERIFY(!second.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(second.isNull(), 5000);

    // An owner closed while its toast lives takes the toast (and its timer) along.
    new TToast(main, QStringLiteral("three"));
    // Destroying the owner takes the live toast with it while its timer is still pending. The 1700
    // ms wait outlasts that timer, and the test passes if nothing fires on the deleted toast.
    FMain.reset();
    QTest::qWait(1700);
  }

  // --- Busy popup ---

  void busyPopupIsMadeOnceAndTakesNoInput() {
    // A second CreateSubReadBox keeps the same global popup rather than making another.
    CreateSubReadBox();
    TfrmSubReadBox* box = frmSubReadBox;
    QVERIFY(box);
    CreateSubReadBox();
    QCOMPARE(frmSubReadBox, box);
    // Frameless, on top, refusing focus, a tool window shown without activation, and disabled, so
    // the popup never takes input. It stays hidden until asked for.
    const Qt::WindowFlags f = box->windowFlags();
    QVERIFY(f.testFlag(Qt::FramelessWindowHint));
    QVERIFY(f.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(f.testFlag(Qt::WindowDoesNotAcceptFocus));
    QCOMPARE(box->windowType(), Qt::Tool);
    QVERIFY(box->testAttribute(Qt::WA_ShowWithoutActivating));
    QVERIFY(!box->isEnabled());
    QVERIFY(!box->isVisible());
    // The geometry is fixed: a 288 x 46 window, a 275 x 16 bar at (6, 6) and a centred 282 x 18
    // label below it.
    QCOMPARE(box->size(), QSize(288, 46));
    QCOMPARE(box->windowTitle(), QStringLiteral("Reading..."));
    QCOMPARE(box->bar->geometry(), QRect(6, 6, 275, 16));
    QCOMPARE(box->think_msg->geometry(), QRect(3, 25, 282, 18));
    QCOMPARE(box->think_msg->alignment(), Qt::AlignCenter);
  }

  void busyPopupShowsCentredWithoutTakingFocus() {
    QWidget* main = ShowMain();
    // The edit takes focus here so the test can show later that the popup never steals it.
    QLineEdit* edit = new QLineEdit(main);
    edit->show();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());

    thinking_bar(main, QStringLiteral("Download..."));
    TfrmSubReadBox* box = frmSubReadBox;
    QVERIFY(QTest::qWaitForWindowExposed(box));
    QVERIFY(box->isVisible());
    QVERIFY(box->barpanel->isVisible());
    QCOMPARE(box->think_msg->text(), QStringLiteral("Download..."));
    // The popup centres on the primary screen, not on its owner. For example, a 1920 x 1080 screen
    // at the origin gives (816, 517).
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(box->frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 288) / 2,
                                                    screen.y() + (screen.height() - 46) / 2));

    // The caller's bar settings are set here to show that re-showing and hiding leave them alone.
    box->bar->setMaximum(20);
    box->bar->setValue(7);
    Delay(300);
    Screenshot("busy_popup", {.SettleMs = 0});

    // Clicks and keys on the popup change nothing: the main window keeps focus.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(100, 30));
    QTest::keyClick(box, Qt::Key_Escape);
    Delay(200);
    QCOMPARE(QApplication::activeWindow(), main);
    QVERIFY(!box->isActiveWindow());
    QVERIFY(edit->hasFocus());
    QVERIFY(box->isVisible());

    // Shown again: new message, centred again, the bar as the caller left it.
    box->move(10, 10);
    thinking_bar(nullptr, QStringLiteral("Upload..."));
    QCOMPARE(box->think_msg->text(), QStringLiteral("Upload..."));
    QCOMPARE(box->frameGeometry().topLeft(), QPoint(screen.x() + (screen.width() - 288) / 2,
                                                    screen.y() + (screen.height() - 46) / 2));
    QCOMPARE(box->bar->maximum(), 20);
    QCOMPARE(box->bar->value(), 7);

    // stopped_thinking hides the popup and its bar panel but keeps the bar's value. A second call
    // while hidden has no effect on the active window.
    stopped_thinking();
    QVERIFY(!box->isVisible());
    QVERIFY(box->barpanel->isHidden());
    QCOMPARE(box->bar->value(), 7);
    stopped_thinking();  // harmless when hidden
    QCOMPARE(QApplication::activeWindow(), main);
  }

  // The busy wait ends on its outcome as soon as another thread wakes it, on
  // the program's close, or at its limit; the popup shows while it waits (a
  // moving bar, or a transfer's fraction) and is gone on every way out.
  void busyWaitEndsOnTheOutcomeTheCloseOrTheLimit() {
    // Each case ends the wait by exactly one route. The other routes are held off by a 60 s limit.
    struct Case {
      const char* tag;
      bool doneByThread;  // another thread sets the outcome, then wakes the waits
      bool stopByTimer;   // the close arrives from a window event
      // Whether w.Bytes reports transfer progress, turning the moving bar into a fraction.
      bool bytes;
      TBusyWaitEnd expected;
    };
    // One case for each way out of BusyWait.
    const Case cases[] = {{"outcome from a thread", true, false, true, bweDone},
                          {"the close", false, true, false, bweStopped},
                          {"the limit", false, false, false, bweTimedOut}};
    for (const Case& c : cases) {
      std::atomic<bool> done{false};
      bool stop = false;
      int seenMaximum = -1;
      bool seenVisible = false;
      // The probe fires only if BusyWait keeps the event loop running. Every 10 ms it records
      // whether the popup is up and the bar's maximum while it is.
      QTimer probe;
      connect(&probe, &QTimer::timeout, this, [&] {
        if (!frmSubReadBox->isVisible()) return;
        seenVisible = true;
        seenMaximum = frmSubReadBox->bar->maximum();
      });
      probe.start(10);
      std::thread outcome;
      if (c.doneByThread)
        outcome = std::thread([&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          done = true;
          WakeBusyWaits();
        });
      // The stop flag is set from the event loop, which the wait must keep running to see it.
      if (c.stopByTimer) QTimer::singleShot(300, this, [&] { stop = true; });
      TBusyWait w;
      w.Text = QStringLiteral("Download...");
      // Only the timeout case gets a 400 ms limit. The others get 60 s, so only their own trigger
      // can end them.
      w.LimitMs = c.expected == bweTimedOut ? 400 : 60000;
      w.Done = [&] { return done.load(); };
      w.Stop = [&] { return stop; };
      // 250000 of 1000000 bytes. Any Bytes callback makes the bar's maximum 1000; without one the
      // maximum is 0, which a QProgressBar shows as a moving busy bar.
      if (c.bytes) w.Bytes = [] { return std::pair<int64_t, int64_t>(250000, 1000000); };
      const TBusyWaitEnd end = BusyWait(w);
      // The join comes before any QCOMPARE, because a failed check returns from the function, and
      // destroying a joinable std::thread ends the program.
      if (outcome.joinable()) outcome.join();
      QCOMPARE(int(end), int(c.expected));
      QVERIFY2(seenVisible, c.tag);
      QCOMPARE(seenMaximum, c.bytes ? 1000 : 0);  // a fraction, or a moving bar
      QVERIFY(!frmSubReadBox->isVisible());
      // Whatever the exit, the bar goes back to a maximum of 100 with no text.
      QCOMPARE(frmSubReadBox->bar->maximum(), 100);  // as it was
      QVERIFY(!frmSubReadBox->bar->isTextVisible());
    }
    // Byte counts are divided by a million to one decimal: 12400000 gives 12.4, 50000000 gives
    // 50.0 and 8100000 gives 8.1 MB/s.
    QCOMPARE(TransferFigures(12400000, 50000000, 8100000),
             QStringLiteral("12.4 / 50.0 MB, 8.1 MB/s"));
    // 7000 bytes rounds to 0.0 MB. A negative rate leaves out the rate part and its comma.
    QCOMPARE(TransferFigures(0, 7000, -1), QStringLiteral("0.0 / 0.0 MB"));
  }
};

// QTEST_MAIN builds the QApplication and runs each private slot in turn, with init and cleanup
// around every test.
QTEST_MAIN(TestMainUtilUi)
#include "test_mainutil_ui.moc"
