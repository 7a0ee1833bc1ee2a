#include "ui/board_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <exception>

#include "board_choice/board_choice.h"
#include "common/text.h"
#include "engine/probe.h"
#include "engine/run.h"
#include "ssh/ssh_target.h"
#include "ui/framework/window_background.h"
#include "ui/framework/window_text.h"
#include "ui/framework/window_warning.h"
#include "ui/resources/program_resources.h"
#include "ui/simulator_app.h"

namespace tavrenk {

namespace {

constexpr int kTextRole = Qt::UserRole;     // the board text a row names
constexpr int kFarRole = Qt::UserRole + 1;  // the row of another computer: the field completes its text
constexpr std::string_view kEmulatorText = "emulator";
constexpr const char* kTestCaption = "Test board";
constexpr int kProgressDelayMs = 500;
constexpr const char* kIndent = "    ";

// "Parallel ports:" for the kind's "parallel ports".
QString Heading(std::string_view kind) {
  for (const BoardKind& entry : BoardKinds()) {
    if (entry.name != kind || entry.surveyed.empty()) continue;
    QString text = ToQString(entry.surveyed);
    text[0] = text[0].toUpper();
    return text + ':';
  }
  return ToQString(kind) + ':';
}

// What the dialog shows of a verdict: its first line (or the message and
// the hint), then what was sent and what came back.
QString VerdictText(const ProbeVerdict& verdict) {
  QStringList lines{ToQString(ProbeHeadline(verdict))};
  for (const std::string& line : ProbeDetailLines(verdict)) lines.append(ToQString(line));
  return lines.join('\n');
}

}  // namespace

BoardDialog::BoardDialog(QWidget* parent, SimulatorApp& app, const std::vector<BoardSurvey>& surveys)
    : TemplateDialog(parent, kBoardDialog), app_(app) {
  auto* verdict = qobject_cast<QLabel*>(Control(kIdBoardVerdict));
  verdict->setWordWrap(true);
  verdict->setTextFormat(Qt::PlainText);
  verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
  ListSurveys(surveys);
  SelectInEffect(app_.BoardText());
  connect(qobject_cast<QPushButton*>(Control(kIdBoardTest)), &QPushButton::clicked, this, &BoardDialog::TestPressed);
  // Typing a computer chooses the row of another computer.
  connect(Destination(), &QLineEdit::textEdited, this, [this] {
    for (int row = 0; row < List()->count(); ++row) {
      if (List()->item(row)->data(kFarRole).toBool()) List()->setCurrentRow(row);
    }
  });
}

QListWidget* BoardDialog::List() const { return qobject_cast<QListWidget*>(Control(kIdBoardList)); }

QLineEdit* BoardDialog::Destination() const { return qobject_cast<QLineEdit*>(Control(kIdSshDestination)); }

void BoardDialog::AddHeading(const QString& text) {
  auto* item = new QListWidgetItem(text, List());
  item->setFlags(Qt::NoItemFlags);
}

void BoardDialog::AddBoard(const QString& label, const std::string& text, bool usable) {
  auto* item = new QListWidgetItem(kIndent + label, List());
  item->setData(kTextRole, ToQString(text));
  // One that cannot be used now can still be chosen and tested: the step
  // that makes it usable is on its row.
  if (!usable) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
}

void BoardDialog::ListSurveys(const std::vector<BoardSurvey>& surveys) {
  for (const BoardSurvey& survey : surveys) {
    AddHeading(Heading(survey.kind));
    // The default board: the parallel port at the port address of Setting.
    if (survey.kind == kDefaultBoardText) {
      AddBoard("the one at the port address (" + ToQString(kDefaultBoardText) + ")", std::string(kDefaultBoardText));
    }
    for (const BoardOffer& offer : survey.offers) {
      // A chip's label and an adapter's strings come from the device: one line each.
      QString label = ToQString(Printable(offer.label));
      if (!offer.usable) label += QString::fromUtf8(" \u2014 to use it: ") + ToQString(Printable(offer.fix));
      AddBoard(label, offer.boardText, offer.usable);
    }
    if (survey.offers.empty() && survey.kind != kDefaultBoardText) {
      auto* none = new QListWidgetItem(QString(kIndent) + "none found", List());
      none->setFlags(Qt::NoItemFlags);
    }
  }
  AddHeading("Other boards:");
  AddBoard("the emulated board, to try the program without hardware", std::string(kEmulatorText));
  AddBoard("a board on another computer, by ssh (USER@HOST below)", std::string(kSshBoardPrefix));
  List()->item(List()->count() - 1)->setData(kFarRole, true);
}

void BoardDialog::SelectInEffect(const std::string& text) {
  const bool far = text.starts_with(kSshBoardPrefix);
  if (far) Destination()->setText(ToQString(text.substr(kSshBoardPrefix.size())));
  for (int row = 0; row < List()->count(); ++row) {
    const QListWidgetItem* item = List()->item(row);
    if (far ? item->data(kFarRole).toBool() : item->data(kTextRole).toString() == ToQString(text)) {
      List()->setCurrentRow(row);
      return;
    }
  }
  // A board text no survey offers (ioport, a GPIO chip with lines of its
  // own): it stays a choice, first in the list.
  auto* item = new QListWidgetItem(QString(kIndent) + ToQString(text) + " (in effect)");
  item->setData(kTextRole, ToQString(text));
  List()->insertItem(0, item);
  List()->setCurrentRow(0);
}

std::string BoardDialog::ChosenText() const {
  const QListWidgetItem* item = List()->currentItem();
  if (!item || !(item->flags() & Qt::ItemIsSelectable)) return {};
  std::string text = ToStdString(item->data(kTextRole).toString());
  if (item->data(kFarRole).toBool()) text += ToStdString(Destination()->text().trimmed());
  return text;
}

QString BoardDialog::Verdict() const { return qobject_cast<QLabel*>(Control(kIdBoardVerdict))->text(); }

void BoardDialog::ShowVerdict(const QString& text) { qobject_cast<QLabel*>(Control(kIdBoardVerdict))->setText(text); }

void BoardDialog::TestPressed() {
  const std::string text = ChosenText();
  if (text.empty()) {
    ShowVerdict("Choose a board to test.");
    return;
  }
  const BoardChoice choice = app_.ChooseBoardText(text);
  if (!choice.Chosen()) {
    ShowVerdict(ToQString(choice.error));
    return;
  }
  const Settings snapshot = app_.CurrentSettings();
  CancelToken cancel;
  ProbeVerdict verdict;
  ShowVerdict({});
  try {
    RunInBackground(
        this, kTestCaption, ToQString(StageName(DownloadStage::kStartingBoard)),
        [&](const ProgressReporter& report) {
          DownloadOptions options{[&report](const DownloadProgress& p) {
                                    report({ToQString(StageName(p.stage)), 0});
                                  },
                                  &cancel};
          // No password prompt may hang the window: ssh asks nobody here.
          options.mayPrompt = false;
          verdict = ProbeOnBoard(*choice.board, snapshot, {}, options);
        },
        kProgressDelayMs, [&cancel] { cancel.Cancel(); });
  } catch (const std::exception& error) {
    verdict = {{-1, error.what()}, {}, {}};
  }
  if (verdict.outcome.hint.empty()) {
    verdict.outcome.hint = std::string(DownloadHint(snapshot, verdict.outcome, HintSteps::kDesktop));
  }
  ShowVerdict(VerdictText(verdict));
}

void BoardDialog::accept() {
  const std::string text = ChosenText();
  if (text.empty() || text == app_.BoardText()) {
    TemplateDialog::accept();
    return;
  }
  if (std::string error; !app_.TakeBoard(text, &error)) {
    ShowWarning(this, error);
    return;
  }
  TemplateDialog::accept();
}

}  // namespace tavrenk
