#include "ui/framework/template_dialog.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>

#include "ui/framework/window_text.h"

namespace tavrenk {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCentralEuropeanSuffix = " CE";

int MulDivRounded(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

// Template positions count from the top-left corner of the owner's client
// area, which for a main window is its central widget.
QPoint ClientOriginOf(QWidget* owner) {
  if (auto* window = qobject_cast<QMainWindow*>(owner); window && window->centralWidget()) {
    return window->centralWidget()->mapToGlobal(QPoint(0, 0));
  }
  return owner->mapToGlobal(QPoint(0, 0));
}

QWidget* MakeControl(const ControlTemplate& control, QWidget* parent) {
  const QString text = ToQString(control.text);
  switch (control.controlClass) {
    case ControlClass::kButton:
      if ((control.style & kBsTypeMask) == kBsAutoRadioButton) return new QRadioButton(text, parent);
      return new QPushButton(text, parent);
    case ControlClass::kStatic: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(((control.style & kSsCenter) ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      return label;
    }
    case ControlClass::kEdit: {
      auto* edit = new QLineEdit(text, parent);
      edit->setFrame((control.style & kWsBorder) != 0);
      return edit;
    }
    case ControlClass::kListBox: {
      auto* list = new QListWidget(parent);
      list->setFrameShape((control.style & kWsBorder) != 0 ? QFrame::StyledPanel : QFrame::NoFrame);
      return list;
    }
  }
  return nullptr;
}

Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& control) {
  if (control.controlClass == ControlClass::kStatic) return Qt::NoFocus;
  return (control.style & kWsTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  baseWidth_ = (metrics.horizontalAdvance(ToQString(kAlphabet)) / 26 + 1) / 2;
  baseHeight_ = metrics.height();
}

// Each edge is converted on its own, so that controls that meet in dialog
// units meet in pixels too, without a pixel of overlap or gap.
QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  const QPoint topLeft(MulDivRounded(x, baseWidth_, 4), MulDivRounded(y, baseHeight_, 8));
  const QPoint bottomRight(MulDivRounded(x + width, baseWidth_, 4), MulDivRounded(y + height, baseHeight_, 8));
  return {topLeft, bottomRight - QPoint(1, 1)};
}

QFont DialogFont(const DialogTemplate& dialogTemplate) {
  QString family = ToQString(dialogTemplate.fontName);
  if (family.endsWith(ToQString(kCentralEuropeanSuffix))) {
    family.chop(static_cast<qsizetype>(kCentralEuropeanSuffix.size()));
  }
  QFont font(family);
  font.setPointSize(dialogTemplate.pointSize);
  return font;
}

TemplateDialog::TemplateDialog(QWidget* parent, const DialogTemplate& dialogTemplate)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(ToQString(dialogTemplate.caption));
  setFont(DialogFont(dialogTemplate));
  const DialogUnits units(font());
  const QRect frame = units.ToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.width, dialogTemplate.height);
  setFixedSize(frame.size());
  if (parent) move(ClientOriginOf(parent) + frame.topLeft());

  QButtonGroup* radioGroup = nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.style & kWsGroup) radioGroup = nullptr;
    QWidget* widget = MakeControl(control, this);
    widget->setGeometry(units.ToPixels(control.x, control.y, control.width, control.height));
    widget->setFocusPolicy(FocusPolicyOf(control));
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      if (!radioGroup) radioGroup = new QButtonGroup(this);
      radioGroup->addButton(radio);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      if (control.id == kIdOk) connect(button, &QPushButton::clicked, this, &TemplateDialog::accept);
      if (control.id == kIdCancel) connect(button, &QPushButton::clicked, this, &TemplateDialog::reject);
    }
    if (control.id != kNoControlId) controls_[control.id] = widget;
  }
}

QWidget* TemplateDialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

int TemplateDialog::Run() {
  FocusFirstTabStop();
  const int result = exec();
  return result == QDialog::Rejected ? kIdCancel : result;
}

void TemplateDialog::FocusFirstTabStop() {
  for (QObject* child : children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget || (widget->focusPolicy() & Qt::TabFocus) == 0) continue;
    widget->setFocus(Qt::TabFocusReason);
    // Typing replaces the text, as in the edit control a dialog opens in.
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
    return;
  }
}

void TemplateDialog::accept() { done(kIdOk); }

void TemplateDialog::reject() { done(kIdCancel); }

}  // namespace tavrenk
