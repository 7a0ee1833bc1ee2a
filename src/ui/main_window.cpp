#include "ui/main_window.h"

#include <QApplication>
#include <QFontMetrics>
#include <exception>

#include "common/memory_type.h"
#include "engine/download.h"
#include "settings/settings_file.h"
#include "ui/framework/window_background.h"
#include "ui/framework/window_dialog.h"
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
    : Window(nullptr, QString::fromLatin1(app.EmulatedBoard() ? kEmulatedCaption : kCaption)), app_(app) {
  setObjectName(QStringLiteral("SIMCL"));
  app_.SetHelpWindow(nullptr);
  if (const MenuTemplate* menu = FindMenu(app_.Resources(), kMainMenuName)) SetMenu(*menu);
  if (const IconTemplate* icon = FindIcon(app_.Resources(), kProgramIconName)) SetIcon(*icon);
  MeasureFont();
  Settings& settings = app_.CurrentSettings();
  Attr().position = kMainWindowPosition;
  Attr().size = QSize(kMainWindowColumns * settings.charWidth, kMainWindowLines * settings.lineHeight);
  SetDefaultSettings(settings);
  // The window is not on the screen yet: its messages have no owner.
  LoadStartupSettings(settings, [](std::string_view message) { ShowWarning(nullptr, message); });

  BindCommand(kCmdSelectDataFile, [this] { SelectDataFile(); });
  BindCommand(kCmdWriteIntoSimulator, [this] { WriteIntoSimulator(); });
  BindCommand(kCmdSetting, [this] { SettingCommand(); });
  BindCommand(kCmdSaveSetting, [this] { SaveSettingCommand(); });
  BindCommand(kCmdOpenSetting, [this] { OpenSettingCommand(); });
  BindCommand(kCmdHelp, [this] { ShowHelp(); });
  BindCommand(kCmdAbout, [this] { ShowAbout(); });
}

// The layout units come from the interface font, once.
void MainWindow::MeasureFont() {
  const QFontMetrics metrics(QApplication::font());
  Settings& settings = app_.CurrentSettings();
  settings.charWidth = metrics.averageCharWidth() + 1;
  settings.lineHeight = metrics.height() + metrics.leading();
}

void MainWindow::PaintStatus(Painter& painter) {
  const Settings& settings = app_.CurrentSettings();
  const QColor previous = painter.TextColor();
  for (const StatusItem& item : StatusItems(settings)) {
    painter.SetTextColor(item.color);
    painter.TextOut(item.column * settings.charWidth, item.line * settings.lineHeight, item.text);
  }
  painter.SetTextColor(previous);
}

void MainWindow::SelectDataFile() {
  std::string path = kDataFilePattern;
  if (RunFileOpenDialog(this, path, {QStringLiteral("*.RBT"), QStringLiteral("All files (*)")}) != kIdOk) return;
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
  if (!outcome.Succeeded()) ShowWarning(this, outcome.message);
}

void MainWindow::SettingCommand() {
  if (ExecDialog(std::make_unique<SettingsDialog>(this, app_.CurrentSettings())) == kIdOk) InvalidateClient();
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
  auto* help = new HelpWindow(this, app_);
  app_.SetHelpWindow(help);
  app_.MakeWindow(help);
}

void MainWindow::ShowAbout() { ExecDialog(std::make_unique<Dialog>(this, app_.Resources(), kAboutDialogName)); }

}  // namespace tavrenk
