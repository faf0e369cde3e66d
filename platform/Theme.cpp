#include "platform/Theme.h"

#include <QApplication>
#include <QBuffer>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QTranslator>
#include <system_error>

namespace {

// Light, flat: white surfaces, a pale grey frame, one blue accent.
const char* const TabletLightSheet = R"(
QPushButton, QToolButton {
  background: #f7f8fa; border: 1px solid #d5d9e0; border-radius: 3px; padding: 2px 6px;
}
QPushButton:hover, QToolButton:hover { background: #e8f0fb; border-color: #8fb3e6; }
QPushButton:pressed, QToolButton:pressed { background: #d3e3f8; }
QPushButton:disabled, QToolButton:disabled { background: #f3f3f3; color: #a0a0a0; }
QComboBox, QLineEdit { background: #ffffff; border: 1px solid #c8cdd5; border-radius: 2px; padding: 1px 4px; }
QComboBox:focus, QLineEdit:focus { border-color: #3d7bd6; }
QStatusBar { background: #f4f5f7; }
QProgressBar { border: 1px solid #c8cdd5; background: #ffffff; text-align: center; }
QProgressBar::chunk { background: #3d7bd6; }
)";

QPalette TabletLightPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor("#f4f5f7"));
  p.setColor(QPalette::WindowText, QColor("#1f2328"));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor("#f7f8fa"));
  p.setColor(QPalette::Text, QColor("#1f2328"));
  p.setColor(QPalette::Button, QColor("#f7f8fa"));
  p.setColor(QPalette::ButtonText, QColor("#1f2328"));
  p.setColor(QPalette::Highlight, QColor("#3d7bd6"));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor("#ffffe8"));
  p.setColor(QPalette::ToolTipText, QColor("#1f2328"));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#a0a0a0"));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor("#a0a0a0"));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#a0a0a0"));
  return p;
}

// A standard picture of the style, read from its files when it is first drawn
// or measured. Reading a picture's files is most of what a picture button costs
// to make, and most of the program's picture buttons are hidden at start (the
// scan tool bar, the cloud windows).
class TDeferredStandardIcon : public QIconEngine {
 public:
  TDeferredStandardIcon(const QStyle* style, QStyle::StandardPixmap picture)
      : FStyle(style), FPicture(picture) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Real().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Real().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Real().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Real().availableSizes(mode, state);
  }
  QString iconName() override { return Real().name(); }
  // Every standard picture the program asks for has one; asked before it is
  // read (a button's size), it is there.
  bool isNull() override { return false; }
  QString key() const override { return QStringLiteral("TDeferredStandardIcon"); }
  QIconEngine* clone() const override { return new TDeferredStandardIcon(*this); }

 private:
  const QIcon& Real() {
    if (!FRead) {
      FRead = true;
      const QStyle* style = FStyle ? FStyle.data() : QApplication::style();
      FReal = style->standardIcon(FPicture);
    }
    return FReal;
  }

  QPointer<const QStyle> FStyle;
  QStyle::StandardPixmap FPicture;
  bool FRead = false;
  QIcon FReal;
};

// The theme's style: Fusion, whose standard pictures are read on first use.
class TThemeStyle : public QProxyStyle {
 public:
  explicit TThemeStyle(QStyle* fusion) : QProxyStyle(fusion) {}

  QIcon standardIcon(StandardPixmap picture, const QStyleOption* option,
                     const QWidget* widget) const override {
    // A picture for a given widget or option is rare: made at once as before.
    if (option || widget || picture >= SP_CustomBase)
      return QProxyStyle::standardIcon(picture, option, widget);
    return QIcon(new TDeferredStandardIcon(baseStyle(), picture));
  }
};

}  // namespace

bool ApplyTheme(QApplication& app, const QString& name, QString* error) {
  if (name != QLatin1String("Tablet Light")) {
    if (error) *error = QStringLiteral("테마를 찾을 수 없습니다: %1").arg(name);
    return false;
  }
  QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!style) {
    if (error) *error = QStringLiteral("테마를 적용할 수 없습니다: %1").arg(name);
    return false;
  }
  app.setStyle(new TThemeStyle(style));
  app.setPalette(TabletLightPalette());
  app.setStyleSheet(QString::fromLatin1(TabletLightSheet));
  return true;
}

TPictureWarmUp::TPictureWarmUp() {
  // The desktop's icon theme, named by the program: the toolkit's own loader
  // then reads it, never a desktop plug-in's, which could not be used from
  // another thread.
  const QString theme = QIcon::themeName();
  QIcon::setThemeName(theme);
  try {
    FThread = std::thread([themed = !theme.isEmpty()] {
      // The style looks a picture up in the icon theme first, when there is one:
      // the first look-up reads the theme's index.
      if (themed) (void)QIcon::fromTheme(QStringLiteral("go-previous")).isNull();
      // Reading a picture whose format is not given loads the format plug-ins.
      QByteArray png;
      QBuffer out(&png);
      out.open(QIODevice::WriteOnly);
      QImage(1, 1, QImage::Format_ARGB32).save(&out, "PNG");
      QBuffer in(&png);
      in.open(QIODevice::ReadOnly);
      (void)QImageReader(&in).read();
    });
  } catch (const std::system_error&) {
    // No thread: the first paint reads them.
  }
}

TPictureWarmUp::~TPictureWarmUp() {
  Wait();
}

void TPictureWarmUp::Wait() {
  if (FThread.joinable()) FThread.join();
}

QIcon ProgramIcon() {
  // Drawn once per run: the application and its windows share it (kept with
  // the application object, so that it goes before the window system does).
  static const char* const kKept = "vxProgramIcon";
  if (qApp) {
    const QVariant kept = qApp->property(kKept);
    if (kept.isValid()) return kept.value<QIcon>();
  }
  QIcon icon;
  for (int size : {16, 32, 48, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#3d7bd6"));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
    // A sheet of paper with scan lines.
    p.setBrush(Qt::white);
    const QRectF sheet(size * 0.25, size * 0.15, size * 0.5, size * 0.7);
    p.drawRect(sheet);
    p.setPen(QPen(QColor("#3d7bd6"), qMax(1.0, size / 24.0)));
    for (int i = 1; i <= 3; ++i) {
      const double y = sheet.top() + sheet.height() * i / 4.0;
      p.drawLine(QPointF(sheet.left() + size * 0.06, y), QPointF(sheet.right() - size * 0.06, y));
    }
    p.end();
    icon.addPixmap(pm);
  }
  if (qApp) qApp->setProperty(kKept, QVariant::fromValue(icon));
  return icon;
}

bool LoadDialogTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("qtbase"),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  return app.installTranslator(translator);
}
