#pragma once

#include <string>

#include "common/settings.h"
#include "parport/parport_survey.h"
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
  // ports: the parallel ports of this computer, listed under the address;
  // picking one fills the address field. otherBoards: the line of the
  // boards reached without an address (GPIO chips), shown after them.
  // The controls show the settings as they are.
  SettingsDialog(QWidget* parent, Settings& settings, const PortSurvey& ports = {},
                 const std::string& otherBoards = {});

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
  void ShowPorts(const PortSurvey& ports, const std::string& otherBoards);

  Settings& settings_;
  bool addressNeeded_ = true;
};

}  // namespace tavrenk
