#include "ui/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <exception>

#include "common/memory_type.h"
#include "engine/download.h"
#include "settings/settings_file.h"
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
constexpr const char* kEmulatedCaption = "Tavrenk (emulated board)";
constexpr const char* kDataFilePattern = "*.MCS";
constexpr const char* kDownloadCaption = "Write into Simulator";
constexpr QPoint kMainWindowPosition{50, 100};
constexpr int kMainWindowColumns = 41;
constexpr int kMainWindowLines = 13;

// The one table from command numbers to their handlers.
struct CommandHandler {
  int command;
  void (MainWindow::*handler)();
};

constexpr std::array<CommandHandler, 8> kCommandHandlers{{
    {kCmdSelectDataFile, &MainWindow::SelectDataFile},
    {kCmdWriteIntoSimulator, &MainWindow::WriteIntoSimulator},
    {kCmdSetting, &MainWindow::SettingCommand},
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

std::array<StatusItem, 8> StatusItems(const Settings& settings) {
  constexpr std::string_view kMemory = "Memory:";
  constexpr std::string_view kReset = "RESET polarity:";
  const std::string port = "port address    $" + settings.portAddress;
  return {{
      {StatusText(kMemory), 3, 1, kStatusLabelColor},
      {StatusText(SelectedLabel(settings.memoryFlags.data(), MemoryLabels(), kMemory)), 3, 2, kStatusValueColor},
      {StatusText(kReset), 25, 1, kStatusLabelColor},
      {StatusText(SelectedLabel(settings.resetFlags.data(), kResetPolarityLabels, kReset)), 25, 2, kStatusValueColor},
      {StatusText("Parallel port:"), 3, 4, kStatusLabelColor},
      {StatusText(port), 3, 5, kStatusValueColor},
      {StatusText("Configuration file:"), 3, 7, kStatusLabelColor},
      {StatusText(settings.dataFileName), 3, 8, kStatusValueColor},
  }};
}

MainWindow::MainWindow(SimulatorApp& app)
    : QMainWindow(nullptr, Qt::Window),
      app_(app),
      client_(new StatusView(*this)),
      accelerators_([this](int command) { ExecuteCommand(command); }) {
  setWindowTitle(QString::fromLatin1(app_.EmulatedBoard() ? kEmulatedCaption : kCaption));
  setObjectName(QStringLiteral("SIMCL"));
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
}

MainWindow::~MainWindow() = default;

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

void MainWindow::InvalidateClient() { client_->update(); }

void MainWindow::Exit() { close(); }

void MainWindow::PaintStatus(QPainter& painter) {
  const LayoutUnits& units = app_.Units();
  const QColor previous = painter.pen().color();
  for (const StatusItem& item : StatusItems(app_.CurrentSettings())) {
    painter.setPen(item.color);
    DrawTextAt(painter, item.column * units.charWidth, item.line * units.lineHeight, item.text);
  }
  painter.setPen(previous);
}

void MainWindow::SelectDataFile() {
  std::string path = kDataFilePattern;
  if (RunFileOpenDialog(this, path,
                        {QStringLiteral("*.RBT"), QStringLiteral("*.BIT"), QStringLiteral("All files (*)")}) != kIdOk)
    return;
  ChooseDataFile(path);
}

void MainWindow::ChooseDataFile(const std::string& path) {
  if (!IsDataFileName(path)) {
    ShowWarning(this, kUnexpectedFormatMessage);
    return;
  }
  app_.CurrentSettings().dataFileName = path;
  InvalidateClient();
}

void MainWindow::WriteIntoSimulator() {
  // The worker reads a copy: the settings may not change under it, and the
  // window goes on painting from the original.
  const Settings snapshot = app_.CurrentSettings();
  PortProvider& ports = app_.Ports();
  DownloadOutcome outcome;
  try {
    RunInBackground(this, QString::fromLatin1(kDownloadCaption), ToQString(StageName(DownloadStage::kStartingBoard)),
                    [&](const ProgressReporter& report) {
                      outcome = Download(snapshot, ports,
                                         [&report](const DownloadProgress& progress) { report(ReportOf(progress)); });
                    });
  } catch (const std::exception& error) {
    // The engine reports by its outcome; anything else still gets a box.
    ShowWarning(this, error.what());
    return;
  }
  if (!outcome.Succeeded()) ShowWarning(this, MessageWithHint(outcome.message, DownloadHint(snapshot, outcome)));
}

void MainWindow::SettingCommand() {
  SettingsDialog dialog(this, app_.CurrentSettings(), app_.SurveyPorts());
  dialog.LoadSettings(app_.CurrentSettings());
  if (dialog.Run() == kIdOk) InvalidateClient();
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
  ShowMessages(outcome.messages);
  if (outcome.settingsChanged) InvalidateClient();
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
