#include "ui/settings_dialog.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "engine/download.h"
#include "ui/framework/window_text.h"
#include "ui/framework/window_warning.h"
#include "ui/resources/program_resources.h"

namespace tavrenk {

namespace {

constexpr int kAddressLength = static_cast<int>(kPortAddressLength);

// An exclusive group refuses to uncheck its last checked button.
void SetChecked(QRadioButton* radio, bool checked) {
  QButtonGroup* group = radio->group();
  if (group) group->setExclusive(false);
  radio->setChecked(checked);
  if (group) group->setExclusive(true);
}

// "This computer: 378 (parport0), D010 (parport1); GPIO chips: gpiochip0":
// each kind's part, each address a link that fills the field.
QString PortListText(const std::vector<BoardSurvey>& boards) {
  QStringList parts;
  for (const BoardSurvey& board : boards) {
    if (board.portLine.empty()) continue;
    QString part;
    for (const PortLinePiece& piece : board.portLine) {
      const QString text = ToQString(piece.text).toHtmlEscaped();
      part += piece.address ? QString("<a href=\"%1\">%1</a>").arg(text) : text;
    }
    parts.append(part);
  }
  return "This computer: " + parts.join("; ");
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Settings& settings, const std::vector<BoardSurvey>& boards)
    : TemplateDialog(parent, kSettingsDialog), settings_(settings) {
  AddressEdit()->setMaxLength(kAddressLength);
  ShowPorts(boards);
  LoadSettings(settings_);
}

void SettingsDialog::ShowPorts(const std::vector<BoardSurvey>& boards) {
  auto* list = qobject_cast<QLabel*>(Control(kIdPortList));
  list->setWordWrap(true);
  list->setText(PortListText(boards));
  // By mouse only: the edit field and the two buttons stay the only tab stops.
  list->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(list, &QLabel::linkActivated, this, [this](const QString& address) {
    AddressEdit()->setText(address);
    AddressEdit()->setFocus();
  });
}

QRadioButton* SettingsDialog::Radio(int id) const { return qobject_cast<QRadioButton*>(Control(id)); }

QLineEdit* SettingsDialog::AddressEdit() const { return qobject_cast<QLineEdit*>(Control(kIdPortAddress)); }

void SettingsDialog::LoadSettings(const Settings& settings) {
  for (std::size_t index = 0; index < settings.memoryFlags.size(); ++index) {
    SetChecked(Radio(kIdMemoryFirst + static_cast<int>(index)), settings.memoryFlags[index] == 1);
  }
  SetChecked(Radio(kIdResetLow), settings.resetFlags[0] == 1);
  SetChecked(Radio(kIdResetHigh), settings.resetFlags[1] == 1);
  AddressEdit()->setText(ToQString(settings.portAddress));
}

void SettingsDialog::StoreSettings(Settings& settings) const {
  for (std::size_t index = 0; index < settings.memoryFlags.size(); ++index) {
    settings.memoryFlags[index] = Radio(kIdMemoryFirst + static_cast<int>(index))->isChecked() ? 1 : 0;
  }
  settings.resetFlags[0] = Radio(kIdResetLow)->isChecked() ? 1 : 0;
  settings.resetFlags[1] = Radio(kIdResetHigh)->isChecked() ? 1 : 0;
  settings.portAddress = ToStdString(AddressEdit()->text());
}

void SettingsDialog::OkPressed() {
  const QString address = AddressEdit()->text().left(kAddressLength);
  if (const std::string text = ToStdString(address); addressNeeded_ && !CheckPortAddress(text)) {
    ShowWarning(this, MessageWithHint(kPortAddressMessage, PortAddressHint(text, HintSteps::kDesktop)));
    return;
  }
  StoreSettings(settings_);
  TemplateDialog::accept();
}

}  // namespace tavrenk
