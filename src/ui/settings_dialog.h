#pragma once

#include "common/settings.h"
#include "ui/framework/window_dialog.h"

namespace tavrenk {

// The "Setting" dialog: the PROM type, the RESET polarity and the port
// address. Its transfer buffer is the settings' first three fields; OK
// copies the controls into them only when the address passes the check.
class SettingsDialog final : public Dialog {
 public:
  SettingsDialog(QWidget* parent, Settings& settings);

  void OkPressed();
};

}  // namespace tavrenk
