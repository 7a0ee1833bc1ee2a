#include "ui/framework/window_dialog.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "ui/framework/window_frame.h"
#include "ui/framework/window_text.h"
#include "ui/framework/window_warning.h"

namespace tavrenk {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kCentralEuropeanSuffix = " CE";

int MulDivRounded(int value, int numerator, int denominator) {
  return (value * numerator + denominator / 2) / denominator;
}

// Template positions count from the top-left corner of the owner's client
// area.
QPoint ClientOriginOf(QWidget* owner) {
  if (auto* window = qobject_cast<Window*>(owner)) return window->ClientWidget()->mapToGlobal(QPoint(0, 0));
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
  }
  return nullptr;
}

Qt::FocusPolicy FocusPolicyOf(const ControlTemplate& control) {
  if (control.controlClass == ControlClass::kStatic) return Qt::NoFocus;
  return (control.style & kWsTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

}  // namespace

TransferBuffer& TransferBuffer::Word(std::uint16_t& word) {
  fields_.emplace_back(&word);
  return *this;
}

TransferBuffer& TransferBuffer::Text(std::string& text) {
  fields_.emplace_back(&text);
  return *this;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  baseWidth_ = (metrics.horizontalAdvance(ToQString(kAlphabet)) / 26 + 1) / 2;
  baseHeight_ = metrics.height();
}

QRect DialogUnits::ToPixels(int x, int y, int width, int height) const {
  return {MulDivRounded(x, baseWidth_, 4), MulDivRounded(y, baseHeight_, 8), MulDivRounded(width, baseWidth_, 4),
          MulDivRounded(height, baseHeight_, 8)};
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

Dialog::Dialog(QWidget* parent, const ResourceModule& resources, std::string_view templateName)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      templateName_(templateName) {
  if (const DialogTemplate* dialogTemplate = FindDialog(resources, templateName)) {
    Build(*dialogTemplate);
    valid_ = true;
  }
}

Dialog::~Dialog() = default;

void Dialog::Build(const DialogTemplate& dialogTemplate) {
  setWindowTitle(ToQString(dialogTemplate.caption));
  setFont(DialogFont(dialogTemplate));
  const DialogUnits units(font());
  const QRect frame = units.ToPixels(dialogTemplate.x, dialogTemplate.y, dialogTemplate.width, dialogTemplate.height);
  setFixedSize(frame.size());
  if (parentWidget()) move(ClientOriginOf(parentWidget()) + frame.topLeft());

  // A control with the group style starts a group; the radio buttons of a
  // group exclude each other.
  QButtonGroup* radioGroup = nullptr;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    if (control.style & kWsGroup) radioGroup = nullptr;
    QWidget* widget = MakeControl(control, this);
    widget->setGeometry(units.ToPixels(control.x, control.y, control.width, control.height));
    widget->setFocusPolicy(FocusPolicyOf(control));
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
      if (!radioGroup) radioGroup = radioGroups_.emplace_back(std::make_unique<QButtonGroup>()).get();
      radioGroup->addButton(radio);
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      const int id = control.id;
      connect(button, &QPushButton::clicked, this, [this, id] { ControlCommand(id); });
    }
    if (control.id != kNoControlId) controls_[control.id] = widget;
  }
}

void Dialog::BindRadioButton(int id) { bindings_.push_back({id, Binding::Kind::kRadioButton}); }

void Dialog::BindEdit(int id, int textLength) {
  bindings_.push_back({id, Binding::Kind::kEdit});
  if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setMaxLength(std::max(textLength - 1, 0));
}

void Dialog::SetTransferBuffer(TransferBuffer buffer) { buffer_ = std::move(buffer); }

void Dialog::TransferData(TransferDirection direction) {
  // An exclusive group refuses to uncheck its last checked button.
  for (const auto& group : radioGroups_) group->setExclusive(false);
  const std::size_t count = std::min(bindings_.size(), buffer_.fields_.size());
  for (std::size_t i = 0; i < count; ++i) {
    const Binding& binding = bindings_[i];
    const TransferBuffer::Field& field = buffer_.fields_[i];
    if (auto* word = std::get_if<std::uint16_t*>(&field); word && binding.kind == Binding::Kind::kRadioButton) {
      auto* radio = qobject_cast<QRadioButton*>(Control(binding.id));
      if (!radio) continue;
      if (direction == TransferDirection::kSetData) {
        radio->setChecked(**word == 1);
      } else {
        **word = radio->isChecked() ? 1 : 0;
      }
    } else if (auto* text = std::get_if<std::string*>(&field); text && binding.kind == Binding::Kind::kEdit) {
      auto* edit = qobject_cast<QLineEdit*>(Control(binding.id));
      if (!edit) continue;
      if (direction == TransferDirection::kSetData) {
        edit->setText(ToQString(**text));
      } else {
        **text = ToStdString(edit->text());
      }
    }
  }
  for (const auto& group : radioGroups_) group->setExclusive(true);
}

QWidget* Dialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QString Dialog::ControlText(int id, int bufferSize) const {
  QString text;
  if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) {
    text = edit->text();
  } else if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) {
    text = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(Control(id))) {
    text = label->text();
  }
  return text.left(std::max(bufferSize - 1, 0));
}

void Dialog::BindCommand(int id, CommandHandler handler) { commands_[id] = std::move(handler); }

void Dialog::EndDialog(int result) { done(result); }

void Dialog::Ok() {
  TransferData(TransferDirection::kGetData);
  EndDialog(kIdOk);
}

void Dialog::Cancel() { EndDialog(kIdCancel); }

void Dialog::reject() { ControlCommand(kIdCancel); }

void Dialog::accept() { ControlCommand(kIdOk); }

void Dialog::ControlCommand(int id) {
  if (const auto bound = commands_.find(id); bound != commands_.end()) {
    bound->second();
  } else if (id == kIdOk) {
    Ok();
  } else if (id == kIdCancel) {
    Cancel();
  }
}

int ExecDialog(std::unique_ptr<Dialog> dialog) {
  if (!dialog->Valid()) {
    ShowWarning(dialog->parentWidget(), "Can't show the dialog \"" + dialog->TemplateName() + "\"");
    return kIdCancel;
  }
  dialog->TransferData(TransferDirection::kSetData);
  const int result = dialog->exec();
  // A dialog hidden any other way counts as cancelled.
  return result == QDialog::Rejected ? kIdCancel : result;
}

}  // namespace tavrenk
