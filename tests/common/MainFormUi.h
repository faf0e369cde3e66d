/*
 * Collects the main window's child widgets into one struct so tests can reach them by member
 * instead of searching. UiOf looks each one up once: frames by object name through a local helper,
 * the user-facing tool buttons and two status labels by accessible name through ControlNamed, and
 * the rest by object name with findChild. The struct holds pointers taken at call time, so
 * controls created or renamed later are only seen by calling UiOf again. The template overload
 * accepts anything that dereferences to the form.
 */
#pragma once
// The main window's own controls as a test reaches them: those a user acts on
// by their accessible names, the panels, the browser host and the creation
// retry timer by their object names. A control that is gone is null.

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include "browser/MainFormMC.h"
#include "browser/ToggleSwitch.h"

// The first `T` of `form` whose accessible name is `name`, or null.
template <class T = QToolButton>
T* ControlNamed(const QWidget* form, const QString& name) {
  // The first match in findChildren's order wins, so two controls of type T sharing an accessible
  // name make the result depend on that order.
  for (T* w : form->findChildren<T*>())
    if (w->accessibleName() == name) return w;
  return nullptr;
}

struct TMainFormUi {
  QFrame* Panel1;
  QFrame* Panel4;
  QFrame* Panel5;
  QFrame* pnHttpGeneral;
  QFrame* pnNavButton;
  QFrame* pnURLEdit;
  QFrame* pnConfig;
  QFrame* pnMainDown;
  QFrame* StatusBarMain;
  QToolButton* btnHttpConfig;
  QToolButton* btnMainExit;
  QToolButton* btnHttpBack;
  QToolButton* btnHttpForward;
  QToolButton* btnHttpReload;
  QToolButton* btnHttpGo;
  QToolButton* btnHttpFontZoomIn;
  QToolButton* btnHttpFontZoomOut;
  QToolButton* btn7KX3Comment;
  QToolButton* btn7KX3CapturePDF;
  // Filled by a nested brace list in UiOf: index 0 is found by the first accessible name there,
  // index 1 by the second.
  QLabel* StatusBarPanels[2];
  QWidget* CEFWindowParent1;
  QTimer* Timer1;
  QFrame* pnNavControl;
  TToggleSwitch* tgsHttpType;
  QComboBox* cbHttpURL;
  QFrame* pnHttp7KX3;
  QToolButton* btn7KX3Home;
  QToolButton* btn7KX3FileKX5;
  QToolButton* btn7KX3FilePDF;
  QToolButton* btn7KX3FileMemo;
  QWidget* DevTools;
  QFrame* Splitter1;
  QLabel* PanelStatusM;
};

inline TMainFormUi UiOf(const QWidget* form) {
  auto part = [form](const char* name) { return form->findChild<QFrame*>(name); };
  // Aggregate initialization follows member declaration order, so adding or moving a member of
  // TMainFormUi needs its lookup added or moved to the same position here; swapping two members of
  // the same type still compiles.
  return {part("Panel1"),
          part("Panel4"),
          part("Panel5"),
          part("pnHttpGeneral"),
          part("pnNavButton"),
          part("pnURLEdit"),
          part("pnConfig"),
          part("pnMainDown"),
          part("StatusBarMain"),
          ControlNamed(form, QStringLiteral("설정")),
          ControlNamed(form, QStringLiteral("종료")),
          ControlNamed(form, QStringLiteral("뒤로")),
          ControlNamed(form, QStringLiteral("앞으로")),
          ControlNamed(form, QStringLiteral("새로고침")),
          ControlNamed(form, QStringLiteral("검색")),
          ControlNamed(form, QStringLiteral("글꼴 확대")),
          ControlNamed(form, QStringLiteral("글꼴 축소")),
          ControlNamed(form, QStringLiteral("코멘트")),
          ControlNamed(form, QStringLiteral("PDF 화면캡처")),
          {ControlNamed<QLabel>(form, QStringLiteral("다운로드 폴더")),
           ControlNamed<QLabel>(form, QStringLiteral("보조 상태"))},
          form->findChild<QWidget*>("CEFWindowParent1"),
          form->findChild<QTimer*>("Timer1"),
          part("pnNavControl"),
          form->findChild<TToggleSwitch*>("tgsHttpType"),
          form->findChild<QComboBox*>("cbHttpURL"),
          part("pnHttp7KX3"),
          form->findChild<QToolButton*>("btn7KX3Home"),
          form->findChild<QToolButton*>("btn7KX3FileKX5"),
          form->findChild<QToolButton*>("btn7KX3FilePDF"),
          form->findChild<QToolButton*>("btn7KX3FileMemo"),
          form->findChild<QWidget*>("DevTools"),
          part("Splitter1"),
          form->findChild<QLabel*>("PanelStatusM")};
}
template <class P>
TMainFormUi UiOf(const P& form) {
  // &*form turns a smart pointer or other pointer-like holder into a raw pointer; the cast
  // compiles only when the pointee derives from QWidget.
  return UiOf(static_cast<const QWidget*>(&*form));
}
