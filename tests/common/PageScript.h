#pragma once
// What a page on the real engine answers a window test: a script's value or
// the page's text, waited for in the event loop. The answer is kept in a
// shared place, so one that comes after the wait has given up lands there and
// not in a finished call's stack.

#include <QString>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <memory>

// The value of `script` run in `page`; "(no answer)" when none comes within 10 s.
inline QVariant RunPageScript(QWebEnginePage* page, const QString& script) {
  struct TAnswer {
    bool Done = false;
    QVariant Value;
  };
  const auto answer = std::make_shared<TAnswer>();
  page->runJavaScript(script, [answer](const QVariant& v) {
    answer->Value = v;
    answer->Done = true;
  });
  if (!QTest::qWaitFor([&] { return answer->Done; }, 10000)) return QStringLiteral("(no answer)");
  return answer->Value;
}

// The text of `page`; "(no answer)" when none comes within 10 s.
inline QString PageText(QWebEnginePage* page) {
  struct TAnswer {
    bool Done = false;
    QString Text;
  };
  const auto answer = std::make_shared<TAnswer>();
  page->toPlainText([answer](const QString& t) {
    answer->Text = t;
    answer->Done = true;
  });
  if (!QTest::qWaitFor([&] { return answer->Done; }, 10000)) return QStringLiteral("(no answer)");
  return answer->Text;
}
