// Message boxes, Yes/No questions and the input box, answered by a simulated user.
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "platform/Dialogs.h"

namespace {

// Once a modal dialog of type D shows, hands it to `answer` (which must close it).
template <class D>
void AnswerNextDialog(std::function<void(D*)> answer) {
  // The timer has no parent, so it outlives this call. It polls every 20 ms because the dialog
  // only appears once the code under test enters its modal loop, which is after AnswerNextDialog
  // has returned.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    // activeModalWidget is null until a modal dialog opens, and qobject_cast gives null for a
    // modal widget of another type, so those ticks do nothing.
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      // Stopping before answering makes each call handle one dialog only. deleteLater defers
      // deletion because the timer is still inside its own timeout signal.
      poll->stop();
      poll->deleteLater();
      answer(d);
    }
  });
  poll->start(20);
}

}  // namespace

class TestDialogs : public QObject {
  Q_OBJECT

 private slots:
  void messageBoxShowsTheTextAndWaitsForOk() {
    QString seen;
    // The answer is queued before ShowMessage because ShowMessage blocks until the box closes.
    // Capturing seen by reference works since the call returns only after the answer has run.
    AnswerNextDialog<QMessageBox>([&](QMessageBox* box) {
      seen = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    Dialogs::ShowMessage(nullptr, QStringLiteral("실패, 다시 시도하세요"));
    QCOMPARE(seen, QStringLiteral("실패, 다시 시도하세요"));
  }

  void confirmIsTrueOnlyForYes() {
    // Each pair gives the button clicked and the value ConfirmYesNo must return for it.
    const std::pair<QMessageBox::StandardButton, bool> cases[] = {{QMessageBox::Yes, true},
                                                                  {QMessageBox::No, false}};
    for (auto [button, expected] : cases) {
      AnswerNextDialog<QMessageBox>([button](QMessageBox* box) { box->button(button)->click(); });
      QCOMPARE(Dialogs::ConfirmYesNo(nullptr, QStringLiteral("열까요?")), expected);
    }
    // Closing the box (Escape) is No.
    AnswerNextDialog<QMessageBox>([](QMessageBox* box) { box->reject(); });
    QCOMPARE(Dialogs::ConfirmYesNo(nullptr, QStringLiteral("열까요?")), false);
  }

  void inputBoxGivesTheTypedTextOrTheInitialTextWhenCancelled() {
    bool ok = false;
    QString label, initial;
    AnswerNextDialog<QInputDialog>([&](QInputDialog* d) {
      label = d->labelText();
      initial = d->textValue();
      d->setTextValue(QStringLiteral("새 글"));
      d->accept();
    });
    QCOMPARE(
        Dialogs::InputBox(nullptr, "caption", QStringLiteral("메모"), QStringLiteral("처음"), &ok),
        QStringLiteral("새 글"));
    QCOMPARE(label, QStringLiteral("메모"));
    QCOMPARE(initial, QStringLiteral("처음"));
    QVERIFY(ok);

    // The text is changed before rejecting, so the check shows that a cancelled box returns the
    // initial text and not what was typed.
    AnswerNextDialog<QInputDialog>([](QInputDialog* d) {
      d->setTextValue(QStringLiteral("버림"));
      d->reject();
    });
    QCOMPARE(
        Dialogs::InputBox(nullptr, "caption", QStringLiteral("메모"), QStringLiteral("처음"), &ok),
        QStringLiteral("처음"));
    QVERIFY(!ok);
  }

  // Outside text (a server's message, a file name) shows as the characters it
  // is: no bold, no link to click, in every kind of box.
  void markupShowsAsTyped() {
    const QString markup = QStringLiteral("<b>bold</b> <a href=\"http://x\">link</a>");
    QLabel* shown = nullptr;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    // read looks for a child label whose text equals the markup exactly, so it records what the
    // box shows rather than what the caller passed. shown stays null if no label holds the text
    // verbatim.
    auto read = [&](QWidget* d) {
      // The label that shows the text, as the box shows it.
      for (QLabel* l : d->findChildren<QLabel*>())
        if (l->text() == markup) shown = l;
      if (shown) {
        text = shown->text();
        format = shown->textFormat();
      }
    };
    const std::function<void()> boxes[] = {
        [&] {
          AnswerNextDialog<QMessageBox>([&](QMessageBox* b) {
            read(b);
            // For the plain message box, the box's own format must be plain text too, not only its
            // label's.
            QCOMPARE(b->textFormat(), Qt::PlainText);
            b->accept();
          });
          Dialogs::ShowMessage(nullptr, markup);
        },
        [&] {
          AnswerNextDialog<QMessageBox>([&](QMessageBox* b) {
            read(b);
            b->reject();
          });
          Dialogs::ConfirmYesNo(nullptr, markup);
        },
        [&] {
          AnswerNextDialog<QInputDialog>([&](QInputDialog* d) {
            read(d);
            d->reject();
          });
          Dialogs::InputBox(nullptr, "caption", markup, QString());
        },
    };
    for (const auto& box : boxes) {
      // shown is reset before each box so that a label found in an earlier box cannot satisfy this
      // one.
      shown = nullptr;
      box();
      QVERIFY(shown);
      QCOMPARE(text, markup);
      QCOMPARE(format, Qt::PlainText);
    }
  }

  void openingAMissingDocumentFails() {
    // OpenDocument must return false for a path that does not exist.
    QVERIFY(!Dialogs::OpenDocument(QStringLiteral("/nonexistent/capture.pdf")));
  }
};

QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
