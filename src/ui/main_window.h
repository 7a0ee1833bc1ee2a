#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <string>
#include <vector>

#include "common/settings.h"
#include "ui/framework/window_frame.h"

namespace tavrenk {

class SimulatorApp;

// One text of the status display, in layout units (character widths
// across, line heights down).
struct StatusItem {
  QString text;
  int column;
  int line;
  QColor color;
};

inline const QColor kStatusLabelColor{100, 100, 100};
inline const QColor kStatusValueColor{0, 0, 0};
inline constexpr int kStatusLineLength = 80;

// The eight texts the status display shows for these settings.
std::array<StatusItem, 8> StatusItems(const Settings& settings);

// The program's only top-level window: the menu, the commands, and the
// status display of the settings and the chosen data file.
class MainWindow final : public Window {
 public:
  explicit MainWindow(SimulatorApp& app);

  void PaintStatus(Painter& painter);

  void SelectDataFile();
  void WriteIntoSimulator();
  void SettingCommand();
  void SaveSettingCommand();
  void OpenSettingCommand();
  void ShowHelp();
  void ShowAbout();

 protected:
  void Paint(Painter& painter) override { PaintStatus(painter); }

 private:
  void MeasureFont();
  void ShowMessages(const std::vector<std::string>& messages);

  SimulatorApp& app_;
};

}  // namespace tavrenk
