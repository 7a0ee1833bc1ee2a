#include "ui/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <exception>
#include <span>

#include "common/memory_type.h"
#include "common/output_file.h"
#include "common/text.h"
#include "engine/data_file_watch.h"
#include "engine/data_format.h"
#include "engine/download.h"
#include "engine/run.h"
#include "settings/settings_file.h"
#include "ui/board_dialog.h"
#include "ui/change_watcher.h"
#include "ui/framework/template_dialog.h"
#include "ui/framework/window_background.h"
#include "ui/framework/window_file_dialog.h"
#include "ui/framework/window_text.h"
#include "ui/framework/window_warning.h"
#include "ui/help_window.h"
#include "ui/resources/program_resources.h"
#include "ui/settings_dialog.h"
#include "ui/simulator_app.h"

namespace tavrenk {

namespace {

constexpr const char* kCaption = "Tavrenk";
constexpr const char* kWatchingTitle = " - watching %1";
constexpr const char* kDownloadCaption = "Write into Simulator";
constexpr int kProgressDelayMs = 500;
constexpr int kRetryWhileModalMs = 300;  // a change that came while a dialog was open
constexpr QPoint kMainWindowPosition{50, 100};
constexpr int kMainWindowColumns = 41;
constexpr int kMainWindowLines = 13;

// The one table from command numbers to their handlers.
struct CommandHandler {
  int command;
  void (MainWindow::*handler)();
};

constexpr std::array<CommandHandler, 10> kCommandHandlers{{
    {kCmdSelectDataFile, &MainWindow::SelectDataFile},
    {kCmdWriteIntoSimulator, &MainWindow::WriteIntoSimulator},
    {kCmdWriteOnChange, &MainWindow::WriteOnChange},
    {kCmdSetting, &MainWindow::SettingCommand},
    {kCmdBoard, &MainWindow::BoardCommand},
    {kCmdSaveSetting, &MainWindow::SaveSettingCommand},
    {kCmdOpenSetting, &MainWindow::OpenSettingCommand},
    {kCmdHelp, &MainWindow::ShowHelp},
    {kCmdAbout, &MainWindow::ShowAbout},
    {kExitCommand, &MainWindow::Exit},
}};

QString MenuItemText(std::string_view text) {
  QString item = ToQString(text);
  item.replace(QChar(kMenuKeyNameMark), QChar('\t'));  // Qt right-aligns what follows a tab
  return item;
}

QIcon IconOf(const IconTemplate& icon) {
  const std::vector<const char*> lines(icon.xpm.begin(), icon.xpm.end());
  return QIcon(QPixmap(lines.data()));
}

// The client area: draws the status display and leaves every key to the
// main window.
class StatusView final : public QWidget {
 public:
  explicit StatusView(MainWindow& owner) : QWidget(&owner), owner_(owner) {
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    owner_.PaintStatus(painter);
  }
  void keyPressEvent(QKeyEvent* event) override { event->ignore(); }
  // Nothing here shows the focus: no repaint when it comes or goes.
  void focusInEvent(QFocusEvent*) override {}
  void focusOutEvent(QFocusEvent*) override {}

 private:
  MainWindow& owner_;
};

QString StatusText(std::string_view text) { return ToQString(text).left(kStatusLineLength); }

// The label of the highest index whose flag is set, or the fallback.
template <typename Labels>
std::string_view SelectedLabel(const std::uint16_t* flags, const Labels& labels, std::string_view fallback) {
  std::string_view label = fallback;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (flags[i] != 0) label = labels[i];
  }
  return label;
}

std::array<std::string_view, kMemoryTypeCount> MemoryLabels() {
  std::array<std::string_view, kMemoryTypeCount> labels;
  for (std::size_t i = 0; i < kMemoryTypeCount; ++i) labels[i] = kMemoryTypes[i].label;
  return labels;
}

ProgressReport ReportOf(const DownloadProgress& progress) {
  QString label = ToQString(StageName(progress.stage));
  int permille = 0;
  if (progress.stage == DownloadStage::kSending || progress.stage == DownloadStage::kChecking) {
    if (progress.totalBytes && *progress.totalBytes > 0) {
      label += QStringLiteral(": %1 of %2 bytes").arg(progress.bytesRead).arg(*progress.totalBytes);
      permille = static_cast<int>(
          std::min<std::uint64_t>(progress.bytesRead * kProgressComplete / *progress.totalBytes, kProgressComplete));
    } else {
      label += QStringLiteral(": %1 bytes").arg(progress.bytesRead);
    }
  }
  return {label, permille};
}

}  // namespace

std::array<StatusItem, 8> StatusItems(const Settings& settings, bool usesIoAddress) {
  constexpr std::string_view kMemory = "Memory:";
  constexpr std::string_view kReset = "RESET polarity:";
  const std::string port = usesIoAddress ? "port address    $" + settings.portAddress : settings.boardText;
  return {{
      {StatusText(kMemory), 3, 1, kStatusLabelColor},
      {StatusText(SelectedLabel(settings.memoryFlags.data(), MemoryLabels(), kMemory)), 3, 2, kStatusValueColor},
      {StatusText(kReset), 25, 1, kStatusLabelColor},
      {StatusText(SelectedLabel(settings.resetFlags.data(), kResetPolarityLabels, kReset)), 25, 2, kStatusValueColor},
      {StatusText(usesIoAddress ? "Parallel port:" : "Board:"), 3, 4, kStatusLabelColor},
      {StatusText(port), 3, 5, kStatusValueColor},
      {StatusText("Configuration file:"), 3, 7, kStatusLabelColor},
      {StatusText(Printable(settings.dataFileName)), 3, 8, kStatusValueColor},
  }};
}

MainWindow::MainWindow(SimulatorApp& app)
    : QMainWindow(nullptr, Qt::Window),
      app_(app),
      client_(new StatusView(*this)),
      accelerators_([this](int command) { ExecuteCommand(command); }) {
  setObjectName(QStringLiteral("SIMCL"));
  setAcceptDrops(true);
  setAttribute(Qt::WA_DeleteOnClose);
  setCentralWidget(client_);
  setFocusProxy(client_);
  app_.SetHelpWindow(nullptr);
  BuildMenu(kMainMenu);
  setWindowIcon(IconOf(kProgramIcon));
  const LayoutUnits units = app_.Units() = MeasureLayoutUnits(QApplication::font());
  move(kMainWindowPosition);
  resize(kMainWindowColumns * units.charWidth, kMainWindowLines * units.lineHeight);
  Settings& settings = app_.CurrentSettings();
  SetDefaultSettings(settings);
  // The window is not on the screen yet: its messages have no owner.
  LoadStartupSettings(settings, [](std::string_view message) { ShowWarning(nullptr, message); });
  app_.ApplyBoardSetting(nullptr, true);
  TakeDataFileName();
  UpdateTitle();
}

MainWindow::~MainWindow() = default;

// The board, then what the window is doing: watching the data file, or
// that the last download was cancelled.
void MainWindow::UpdateTitle() {
  QString title = QString::fromLatin1(kCaption);
  if (const std::string board = app_.CurrentBoard().Caption(); !board.empty()) title += " (" + ToQString(board) + ")";
  if (watcher_) {
    title += QString::fromLatin1(kWatchingTitle).arg(QFileInfo(ToQString(Printable(watcher_->Path()))).fileName());
  }
  if (lastCancelled_) title += " - " + ToQString(DownloadMessage(DownloadResult::kCancelled));
  setWindowTitle(title);
}

void MainWindow::BuildMenu(const MenuTemplate& menu) {
  for (const MenuPopupTemplate& popup : menu.popups) {
    QMenu* popupMenu = menuBar()->addMenu(ToQString(popup.text));
    for (const MenuItemTemplate& item : popup.items) {
      if (item.command == 0 && item.text.empty()) {
        popupMenu->addSeparator();
        continue;
      }
      QAction* action = popupMenu->addAction(MenuItemText(item.text));
      action->setData(item.command);
      action->setCheckable(item.checkable);
      connect(action, &QAction::triggered, this, [this, action] { ExecuteCommand(action->data().toInt()); });
    }
  }
}

bool MainWindow::ExecuteCommand(int command) {
  for (const CommandHandler& entry : kCommandHandlers) {
    if (entry.command == command) {
      (this->*entry.handler)();
      return true;
    }
  }
  return false;
}

void MainWindow::LoadAccelerators() { accelerators_.Load(kMainAccelerators); }

// Keys that reach the window from its client area or its menu bar; none
// but the accelerators does anything here.
void MainWindow::keyPressEvent(QKeyEvent* event) { FilterMessage(*event); }

void MainWindow::SetChecked(int command, bool checked) {
  for (QAction* action : menuBar()->findChildren<QAction*>()) {
    if (action->data().toInt() == command) action->setChecked(checked);
  }
}

std::optional<std::string> MainWindow::DroppedFile(const QMimeData* data) {
  if (!data || !data->hasUrls()) return std::nullopt;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) return QFile::encodeName(url.toLocalFile()).toStdString();
  }
  return std::nullopt;
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (DroppedFile(event->mimeData())) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const std::optional<std::string> file = DroppedFile(event->mimeData());
  if (!file) return;
  event->acceptProposedAction();
  ChooseDataFile(*file);
}

void MainWindow::InvalidateClient() { client_->update(); }

void MainWindow::Exit() { close(); }

void MainWindow::PaintStatus(QPainter& painter) {
  const LayoutUnits& units = app_.Units();
  const QColor previous = painter.pen().color();
  for (const StatusItem& item : StatusItems(app_.CurrentSettings(), app_.UsesIoAddress())) {
    painter.setPen(item.color);
    DrawTextAt(painter, item.column * units.charWidth, item.line * units.lineHeight, item.text);
  }
  painter.setPen(previous);
}

void MainWindow::SelectDataFile() {
  // The dialog opens on the first format's files; the others and all files are offered beside them.
  const std::span<const DataFormatRow> formats = DataFormats();
  std::string path = DialogPattern(formats.front());
  QStringList otherFilters;
  for (const DataFormatRow& format : formats.subspan(1)) otherFilters << ToQString(DialogPattern(format));
  otherFilters << QStringLiteral("All files (*)");
  if (RunFileOpenDialog(this, path, otherFilters) != kIdOk) return;
  ChooseDataFile(path);
}

void MainWindow::ChooseDataFile(const std::string& path) {
  if (!IsDataFileName(path)) {
    ShowWarning(this, kUnexpectedFormatMessage);
    return;
  }
  app_.CurrentSettings().dataFileName = path;
  TakeDataFileName();
  InvalidateClient();
  RewatchIfOn();
}

void MainWindow::TakeDataFileName() {
  const std::string& name = app_.CurrentSettings().dataFileName;
  takenDataFile_ = {name, AbsoluteName(name)};
}

std::string MainWindow::DataFilePath() const {
  const std::string& name = app_.CurrentSettings().dataFileName;
  // A name set past the window's own commands is taken now.
  return name == takenDataFile_.first ? takenDataFile_.second : AbsoluteName(name);
}

void MainWindow::WriteIntoSimulator() {
  if (busy_ || app_.QuitAsked()) return;
  busy_ = true;
  // The worker reads a copy: the settings may not change under it, and the
  // window goes on painting from the original. The copy names the data file
  // by the path taken with it, wherever the current directory has moved.
  Settings snapshot = app_.CurrentSettings();
  snapshot.dataFileName = DataFilePath();
  CancelToken cancel;
  runningCancel_ = &cancel;
  DownloadOutcome outcome;
  try {
    RunInBackground(
        this, QString::fromLatin1(kDownloadCaption), ToQString(StageName(DownloadStage::kStartingBoard)),
        [&](const ProgressReporter& report) {
          DownloadOptions options{[&report](const DownloadProgress& progress) { report(ReportOf(progress)); }, &cancel};
          // No password prompt may hang the window: ssh asks nobody here.
          options.mayPrompt = false;
          outcome = RunOnBoard(app_.CurrentBoard(), snapshot, app_.Outputs(), options);
        },
        kProgressDelayMs, [&cancel] { cancel.Cancel(); });
  } catch (const std::exception& error) {
    // The engine reports by its outcome; anything else still gets a box.
    outcome = {-1, error.what()};
  }
  runningCancel_ = nullptr;
  // A signal ends the program once the download has ended: no box waits.
  if (app_.QuitAsked()) {
    busy_ = false;
    app_.QuitForSignal();
    return;
  }
  // A cancel the user asked for needs no box: the title tells it.
  lastCancelled_ = outcome.status == CodeOf(DownloadResult::kCancelled);
  UpdateTitle();
  if (!outcome.Succeeded() && !lastCancelled_) {
    ShowWarning(this, MessageWithHint(outcome.message, DownloadHint(snapshot, outcome, HintSteps::kDesktop)));
  }
  busy_ = false;
  if (std::exchange(changePending_, false)) QTimer::singleShot(0, this, [this] { OnDataFileChanged({}); });
}

bool MainWindow::CancelRunningDownload() {
  if (!runningCancel_) return false;
  runningCancel_->Cancel();
  return true;
}

// As tavrenk-cli write --watch: load now, then after each finished change.
void MainWindow::WriteOnChange() {
  if (watcher_) {
    StopWatching();
    return;
  }
  StartWatching();
  if (watcher_) QTimer::singleShot(0, this, [this] { OnDataFileChanged({}); });
}

void MainWindow::StartWatching() {
  const std::string file = DataFilePath();
  std::string error;
  if (!IsDataFileName(file)) {
    ShowWarning(this, kUnexpectedFormatMessage);
  } else {
    watcher_ = ChangeWatcher::Start(
        file, this, [this](const std::string& e) { OnDataFileChanged(e); }, error);
    if (!watcher_) ShowWarning(this, CantWatchMessage(file, error));
  }
  SetChecked(kCmdWriteOnChange, watcher_ != nullptr);
  UpdateTitle();
}

void MainWindow::StopWatching() {
  watcher_.reset();
  changePending_ = false;
  SetChecked(kCmdWriteOnChange, false);
  UpdateTitle();
}

void MainWindow::RewatchIfOn() {
  if (!watcher_ || watcher_->Path() == DataFilePath()) return;
  watcher_.reset();
  StartWatching();
}

void MainWindow::OnDataFileChanged(const std::string& error) {
  if (!watcher_) return;  // switched off meanwhile
  if (!error.empty()) {
    const std::string file = watcher_->Path();
    StopWatching();
    ShowWarning(this, CantWatchMessage(file, error, true));
    return;
  }
  // Never a download on top of another, nor under an open dialog.
  if (busy_) {
    changePending_ = true;
    return;
  }
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(kRetryWhileModalMs, this, [this] { OnDataFileChanged({}); });
    return;
  }
  WriteIntoSimulator();
}

void MainWindow::SettingCommand() {
  SettingsDialog dialog(this, app_.CurrentSettings(), app_.SurveyBoards());
  dialog.SetAddressNeeded(app_.UsesIoAddress());
  if (dialog.Run() == kIdOk) InvalidateClient();
}

void MainWindow::BoardCommand() {
  BoardDialog dialog(this, app_, app_.SurveyBoards());
  if (dialog.Run() != kIdOk) return;
  UpdateTitle();
  InvalidateClient();
}

void MainWindow::ShowMessages(const std::vector<std::string>& messages) {
  for (const std::string& message : messages) ShowWarning(this, message);
}

void MainWindow::SaveSettingCommand() {
  const SettingCommandOutcome outcome = tavrenk::SaveSettingCommand(app_.CurrentSettings());
  ShowMessages(outcome.messages);
  if (outcome.settingsChanged) InvalidateClient();
}

void MainWindow::OpenSettingCommand() {
  const SettingCommandOutcome outcome = tavrenk::OpenSettingCommand(app_.CurrentSettings());
  if (outcome.settingsChanged) TakeDataFileName();
  ShowMessages(outcome.messages);
  if (outcome.settingsChanged) {
    app_.ApplyBoardSetting(this, false);
    UpdateTitle();
  }
  if (outcome.settingsChanged) InvalidateClient();
  RewatchIfOn();
}

void MainWindow::ShowHelp() {
  if (HelpWindow* help = app_.Help()) {
    if (!help->isMinimized()) help->Focus();
    return;
  }
  auto* help = new HelpWindow(*this, app_);
  app_.SetHelpWindow(help);
  help->show();
}

void MainWindow::ShowAbout() {
  TemplateDialog about(this, kAboutDialog);
  about.Run();
}

}  // namespace tavrenk
