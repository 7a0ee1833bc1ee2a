#pragma once

#include <vector>

#include "board_choice/board_survey.h"
#include "common/settings.h"
#include "ui/framework/template_dialog.h"

class QLineEdit;
class QRadioButton;

namespace tavrenk {

// The "Setting" dialog: the PROM type, the RESET polarity and the port
// address. OK copies the controls into the settings only when the address
// passes the check.
class SettingsDialog final : public TemplateDialog {
  Q_OBJECT

 public:
  // boards: what each kind of board found on this computer, its part of
  // the port line under the address, in turn; picking an address there
  // fills the address field. The controls show the settings as they are.
  SettingsDialog(QWidget* parent, Settings& settings, const std::vector<BoardSurvey>& boards);

  // A board without an I/O address (a USB adapter, GPIO lines) needs none:
  // OK then keeps the address as typed, unchecked.
  void SetAddressNeeded(bool needed) { addressNeeded_ = needed; }

  void accept() override { OkPressed(); }

 private:
  // A radio button is checked when its flag is 1; the edit shows the address.
  void LoadSettings(const Settings& settings);
  // A checked radio button gives 1, the others 0; the address is as typed.
  void StoreSettings(Settings& settings) const;
  void OkPressed();
  QRadioButton* Radio(int id) const;
  QLineEdit* AddressEdit() const;
  void ShowPorts(const std::vector<BoardSurvey>& boards);

  Settings& settings_;
  bool addressNeeded_ = true;
};

}  // namespace tavrenk
