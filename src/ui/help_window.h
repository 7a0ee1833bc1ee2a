#pragma once

#include <QSize>
#include <cstdint>

#include "ui/framework/window_frame.h"

namespace tavrenk {

class SimulatorApp;

// The help page: 59 lines in a sizeable, scrollable window owned by the
// main window. Esc closes it when released.
class HelpWindow final : public Window {
 public:
  HelpWindow(QWidget* parent, SimulatorApp& app);
  ~HelpWindow() override;

  void PaintHelp(Painter& painter);
  void HelpKeyDown(std::uint16_t virtualKey);
  void HelpKeyUp(std::uint16_t virtualKey);
  void HelpSize(QSize clientSize);

 protected:
  void Paint(Painter& painter) override { PaintHelp(painter); }
  void KeyDown(std::uint16_t virtualKey) override { HelpKeyDown(virtualKey); }
  void KeyUp(std::uint16_t virtualKey) override { HelpKeyUp(virtualKey); }
  void SizeChanged(QSize clientSize) override { HelpSize(clientSize); }

 private:
  SimulatorApp& app_;
};

}  // namespace tavrenk
