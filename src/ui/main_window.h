#pragma once

#include <QColor>
#include <QMainWindow>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/settings.h"
#include "engine/download.h"
#include "ui/framework/window_keys.h"

class QPainter;
class QMimeData;

namespace tavrenk {

class SimulatorApp;
class ChangeWatcher;
struct MenuTemplate;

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

// The eight texts the status display shows for these settings. A board
// reached without an I/O address is named on the port lines in place of
// the address it does not use.
std::array<StatusItem, 8> StatusItems(const Settings& settings, bool usesIoAddress = true);

// The program's only top-level window: the menu, the commands, and the
// status display of the settings and the chosen data file. It deletes
// itself when closed, and the help window with it.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(SimulatorApp& app);
  ~MainWindow() override;

  void PaintStatus(QPainter& painter);

  void SelectDataFile();
  // What Select does with the path it got: an MCS or RBT name becomes the
  // data file; any other is refused with a warning and the old one stays.
  void ChooseDataFile(const std::string& path);
  void WriteIntoSimulator();
  // Cancels the download under way, after which the program ends (a signal
  // asked it to); false when none is under way.
  bool CancelRunningDownload();
  // "Write on change": on, each finished change of the data file loads it
  // (a failure shows its box, a success nothing); off again when chosen again.
  void WriteOnChange();
  bool WatchingDataFile() const { return watcher_ != nullptr; }
  void SettingCommand();
  // The Board dialog; OK changes the board of the session.
  void BoardCommand();
  void SaveSettingCommand();
  void OpenSettingCommand();
  void ShowHelp();
  void ShowAbout();
  // The exit command: closes the window, which ends the program.
  void Exit();

  // Runs the handler of a menu command; false for a number without one.
  bool ExecuteCommand(int command);

  void LoadAccelerators();
  // Key presses of the program's windows come here first: true when the
  // key was an accelerator and became a command of this window.
  bool FilterMessage(const QKeyEvent& event) { return accelerators_.Translate(event); }

  // The client area, where the status display is drawn.
  QWidget* ClientWidget() const { return client_; }
  // Asks for the whole client area to be painted again, background first.
  void InvalidateClient();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // A data file (.mcs, .rbt or .bit) dropped on the window is selected as
  // Select would.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu(const MenuTemplate& menu);
  void ShowMessages(const std::vector<std::string>& messages);
  // The data file's name becomes absolute as it is taken (start-up, Open
  // setting, Select, a drop), so that a move of the current directory (the
  // file dialog makes one) changes no download; the name itself, as the
  // status display shows it and Save setting writes it, stays as it was.
  void TakeDataFileName();
  std::string DataFilePath() const;
  void OnDataFileChanged(const std::string& error);
  void StartWatching();
  void StopWatching();
  void RewatchIfOn();
  void UpdateTitle();
  void SetChecked(int command, bool checked);
  static std::optional<std::string> DroppedFile(const QMimeData* data);

  SimulatorApp& app_;
  QWidget* client_;
  Accelerators accelerators_;
  std::unique_ptr<ChangeWatcher> watcher_;
  bool busy_ = false;                                  // a download (with its box) is under way
  CancelToken* runningCancel_ = nullptr;               // of the download while it runs
  bool changePending_ = false;                         // a change came while busy
  bool lastCancelled_ = false;                         // the title tells of the cancel
  std::pair<std::string, std::string> takenDataFile_;  // the name, and its path when taken
};

}  // namespace tavrenk
