#pragma once

#include <QPointer>
#include <QSocketNotifier>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board_choice/board_choice.h"
#include "common/cancel_token.h"
#include "common/settings.h"
#include "engine/run.h"
#include "ui/layout_units.h"

namespace tavrenk {

class HelpWindow;
class MainWindow;

// What the desktop program keeps for its whole run: the settings, the
// layout units, the board the downloads go to, the main window and the
// reference to the one help window. A QApplication must exist before it.
class SimulatorApp final {
 public:
  // startupDataFile: a name from the command line, selected once the
  // window is up, as Select would select it.
  // outputs: the files each download writes besides (--trace), by absolute name.
  // boardText: the text board was chosen from on the command line; without
  // one, board is the default board, which Board= of tavrenk.cfg replaces.
  explicit SimulatorApp(BoardChoice board, std::optional<std::string> startupDataFile = std::nullopt,
                        RunOutputs outputs = {}, std::optional<std::string> boardText = std::nullopt);
  ~SimulatorApp();
  SimulatorApp(const SimulatorApp&) = delete;
  SimulatorApp& operator=(const SimulatorApp&) = delete;

  // Makes the main window (which loads the settings); when the outputs may
  // be written for its data file, shows it, loads its accelerator table,
  // then selects the start-up data file. Else false with the reason in
  // problem, and no window opens.
  bool InitInstance(std::string* problem = nullptr);
  // InitInstance, then the event loop until the main window is destroyed.
  // Returns the program's exit status (64 when the window did not open).
  // SIGINT, SIGTERM and SIGHUP end it as they end tavrenk-cli: a download
  // under way is cancelled and ends as a cancel does (its trace written),
  // then the status is 128 + the signal.
  int Run();
  // Whether one of those signals came: no download starts any more.
  bool QuitAsked() const;
  // Ends the event loop with the signal's status.
  void QuitForSignal();

  Settings& CurrentSettings() { return settings_; }
  LayoutUnits& Units() { return units_; }
  MainWindow* Main() const;

  HelpWindow* Help() const { return helpWindow_; }
  void SetHelpWindow(HelpWindow* window) { helpWindow_ = window; }

  // The board every download runs on, and what each writes besides.
  Board& CurrentBoard() { return *board_.board; }
  const RunOutputs& Outputs() const { return outputs_; }

  // The boards of this computer, as the settings dialog's port line names
  // them, found through the seams (tests put a system of their own there).
  std::vector<BoardSurvey> SurveyBoards() const { return tavrenk::SurveyBoards(seams_); }
  void SetBoardSeams(BoardSeams seams) { seams_ = std::move(seams); }
  // Whether the board's runs check the port address.
  bool UsesIoAddress() const { return board_.board->UsesIoAddress(); }

  // The text of the board in effect, as --board and Board= take it.
  const std::string& BoardText() const { return boardText_; }
  // The board a text names, on this computer's seams.
  BoardChoice ChooseBoardText(std::string_view text) const { return ChooseBoard(text, seams_); }
  // Takes the board the text names for the session, and the text into the
  // settings (for Save setting). False with the reason when it names none;
  // then nothing changes.
  bool TakeBoard(const std::string& text, std::string* error = nullptr);
  // Once tavrenk.cfg was read (at start-up, on Open setting): the board of
  // the command line stands at start-up; otherwise a Board= text other than
  // the board in effect chooses the board. One that names none is told in
  // a warning box (owned by owner) naming tavrenk.cfg and the text, and the
  // board in effect (at start-up the default) goes on.
  void ApplyBoardSetting(QWidget* owner, bool startup);

 private:
  Settings settings_;
  LayoutUnits units_;
  BoardChoice board_;
  std::string boardText_;  // the text board_ was chosen from
  bool boardGiven_;        // on the command line: at start-up, tavrenk.cfg's Board= does not replace it
  std::optional<std::string> startupDataFile_;
  RunOutputs outputs_;
  BoardSeams seams_;
  QPointer<MainWindow> mainWindow_;
  CancelToken quitToken_;  // set by the signal handler
  std::unique_ptr<QSocketNotifier> signalNotifier_;
  HelpWindow* helpWindow_ = nullptr;
  bool running_ = false;
};

}  // namespace tavrenk
