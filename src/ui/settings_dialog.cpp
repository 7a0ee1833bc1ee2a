#include "ui/settings_dialog.h"

#include "engine/download.h"
#include "ui/framework/window_text.h"
#include "ui/framework/window_warning.h"
#include "ui/resources/program_resources.h"

namespace tavrenk {

namespace {

// Four characters and the NUL of the address field.
constexpr int kPortAddressBufferSize = static_cast<int>(kPortAddressLength) + 1;

TransferBuffer SettingsTransferBuffer(Settings& settings) {
  TransferBuffer buffer;
  for (std::uint16_t& flag : settings.memoryFlags) buffer.Word(flag);
  for (std::uint16_t& flag : settings.resetFlags) buffer.Word(flag);
  buffer.Text(settings.portAddress);
  return buffer;
}

}  // namespace

SettingsDialog::SettingsDialog(QWidget* parent, Settings& settings)
    : Dialog(parent, ProgramResources(), kSettingsDialogName) {
  for (int index = 0; index < static_cast<int>(kMemoryTypeCount); ++index) BindRadioButton(kIdMemoryFirst + index);
  BindRadioButton(kIdResetLow);
  BindRadioButton(kIdResetHigh);
  BindEdit(kIdPortAddress, kPortAddressBufferSize);
  SetTransferBuffer(SettingsTransferBuffer(settings));
  BindCommand(kIdOk, [this] { OkPressed(); });
}

void SettingsDialog::OkPressed() {
  const QString address = ControlText(kIdPortAddress, kPortAddressBufferSize);
  if (!CheckPortAddress(ToStdString(address))) {
    ShowWarning(this, kPortAddressMessage);
    return;
  }
  TransferData(TransferDirection::kGetData);
  EndDialog(kIdOk);
}

}  // namespace tavrenk
