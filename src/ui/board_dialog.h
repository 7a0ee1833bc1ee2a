#pragma once

#include <QString>
#include <string>
#include <vector>

#include "board_choice/board_survey.h"
#include "ui/framework/template_dialog.h"

class QLabel;
class QLineEdit;
class QListWidget;

namespace tavrenk {

class SimulatorApp;

// The "Board" dialog: the boards this computer offers (from the same
// survey as tavrenk-cli ports, each usable or with the step that makes it
// so), the emulated board, and another computer by ssh. Test probes the
// chosen board in the background and shows the verdict; OK takes the board
// for the session (and for Save setting); Cancel and Esc change nothing.
class BoardDialog final : public TemplateDialog {
  Q_OBJECT

 public:
  BoardDialog(QWidget* parent, SimulatorApp& app, const std::vector<BoardSurvey>& surveys);

  // The board text the chosen row names (the field's USER@HOST after
  // "ssh:" for another computer); empty while no row is chosen.
  std::string ChosenText() const;
  // Test: the probe of the chosen board; its verdict is shown below the list.
  void TestPressed();
  QString Verdict() const;

  void accept() override;

 private:
  void AddHeading(const QString& text);
  void AddBoard(const QString& label, const std::string& text, bool usable = true);
  void ListSurveys(const std::vector<BoardSurvey>& surveys);
  // The row of the board in effect, added when no row names it.
  void SelectInEffect(const std::string& text);
  void ShowVerdict(const QString& text);
  QListWidget* List() const;
  QLineEdit* Destination() const;

  SimulatorApp& app_;
};

}  // namespace tavrenk
