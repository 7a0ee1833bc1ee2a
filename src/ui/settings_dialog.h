#pragma once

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
  SettingsDialog(QWidget* parent, Settings& settings);

  // A radio button is checked when its flag is 1; the edit shows the address.
  void LoadSettings(const Settings& settings);
  // A checked radio button gives 1, the others 0; the address is as typed.
  void StoreSettings(Settings& settings) const;

  void OkPressed();
  void accept() override { OkPressed(); }

 private:
  QRadioButton* Radio(int id) const;
  QLineEdit* AddressEdit() const;

  Settings& settings_;
};

}  // namespace tavrenk
