#include "platform/AccessibleLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace {

const char* const InfoLabelRole = "vxInfoLabelRole";

// A label named once for all, whose shown text is its read-only text.
class TInfoLabelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
 public:
  TInfoLabelAccessible(QLabel* label, QAccessible::Role role) : QAccessibleWidget(label, role) {}

  void* interface_cast(QAccessible::InterfaceType t) override {
    if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
  }

  // --- Text: the label's text as shown ---
  QString text(int startOffset, int endOffset) const override {
    const QString t = Shown();
    if (endOffset < 0 || endOffset > t.size()) endOffset = int(t.size());
    if (startOffset < 0) startOffset = 0;
    return startOffset >= endOffset ? QString() : t.mid(startOffset, endOffset - startOffset);
  }
  int characterCount() const override { return int(Shown().size()); }
  QString attributes(int offset, int* startOffset, int* endOffset) const override {
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
  }
  // Nothing to select or to place a cursor in.
  void selection(int, int* startOffset, int* endOffset) const override {
    *startOffset = *endOffset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}

  using QAccessibleWidget::text;

 private:
  QString Shown() const {
    const auto* label = static_cast<const QLabel*>(widget());
    const QString t = label->text();
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(t)))
      return QTextDocumentFragment::fromHtml(t).toPlainText();
    return t;
  }
};

QAccessibleInterface* InfoLabelAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("QLabel") || !object) return nullptr;
  const QVariant role = object->property(InfoLabelRole);
  if (!role.isValid()) return nullptr;
  return new TInfoLabelAccessible(static_cast<QLabel*>(object), QAccessible::Role(role.toInt()));
}

}  // namespace

void SetInfoLabelName(QLabel* label, const QString& name, bool statusLine) {
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(InfoLabelAccessible);
    return true;
  }();
  Q_UNUSED(factoryInstalled);
  if (!label) return;
  label->setProperty(InfoLabelRole,
                     int(statusLine ? QAccessible::StatusBar : QAccessible::StaticText));
  // A label given its text when it was made may already have a plain
  // interface, made for the change of its text and kept: it goes, so the next
  // question gets the one that reads the text.
  if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label);
      made && !made->textInterface())
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
  label->setAccessibleName(name);
}
