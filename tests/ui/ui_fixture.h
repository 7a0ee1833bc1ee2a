#pragma once

// A desktop-program session for tests: the real SimulatorApp on the
// offscreen platform, in a scratch directory of its own, with warnings
// collected through the framework's capture instead of boxes on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/emulated_board.h"
#include "board_choice/board_choice.h"
#include "ftdi/ftdi_fake.h"
#include "support/data_files.h"
#include "ui/framework/window_warning.h"
#include "ui/help_window.h"
#include "ui/main_window.h"
#include "ui/simulator_app.h"

namespace tavrenk::testing {

struct Warning {
  QWidget* owner;
  std::string text;
  bool windowShown;  // whether any of the program's windows was on the screen
};

// A painter that records what a paint hook draws: each text with its
// top-left corner and the pen colour it was drawn in.
class RecordingPainter final {
 public:
  struct Text {
    int x;
    int y;
    QString text;
    QColor color;
  };

  explicit RecordingPainter(QColor initial = QColor(1, 2, 3)) : device_(std::make_unique<Device>(drawn)) {
    painter_ = std::make_unique<QPainter>(device_.get());
    painter_->setPen(initial);
  }
  ~RecordingPainter() {
    if (painter_) painter_->end();
  }
  RecordingPainter(RecordingPainter&&) = default;

  operator QPainter&() { return *painter_; }
  QColor TextColor() const { return painter_->pen().color(); }

 private:
  class Engine final : public QPaintEngine {
   public:
    explicit Engine(std::vector<Text>& drawn) : QPaintEngine(QPaintEngine::AllFeatures), drawn_(drawn) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF& baseline, const QTextItem& item) override {
      const int ascent = painter()->fontMetrics().ascent();
      drawn_.push_back({qRound(baseline.x()), qRound(baseline.y()) - ascent, item.text(), painter()->pen().color()});
    }
    Type type() const override { return QPaintEngine::User; }

   private:
    std::vector<Text>& drawn_;
  };

  class Device final : public QPaintDevice {
   public:
    explicit Device(std::vector<Text>& drawn) : engine_(drawn) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

   protected:
    int metric(PaintDeviceMetric metric) const override {
      switch (metric) {
        case PdmWidth:
        case PdmHeight: return 4000;
        case PdmWidthMM:
        case PdmHeightMM: return 1000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
      }
    }

   private:
    mutable Engine engine_;
  };

  std::unique_ptr<std::vector<Text>> store_ = std::make_unique<std::vector<Text>>();

 public:
  // What was drawn, in order.
  std::vector<Text>& drawn = *store_;

 private:
  std::unique_ptr<Device> device_;
  std::unique_ptr<QPainter> painter_;
};

// Handles the next modal dialog from inside its own loop: calls handle with
// it once it is the active modal widget. A dialog the handler leaves open
// is closed after a while, so that a failing test does not hang.
class ModalWatcher {
 public:
  explicit ModalWatcher(std::function<void(QWidget*)> handle) : handle_(std::move(handle)) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
  }
  bool Seen() const { return seen_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !seen_) {
      seen_ = true;
      handle_(modal);
      return;
    }
    if (modal && clock_.elapsed() > 10000) {
      ADD_FAILURE() << "a modal dialog stayed open: " << modal->windowTitle().toStdString();
      modal->close();
    }
  }

  std::function<void(QWidget*)> handle_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool seen_ = false;
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.Path().empty());
    previousDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.Path());
    previousCapture_ = SetWarningCapture([this](QWidget* owner, std::string_view text) {
      bool shown = false;
      for (QWidget* widget : QApplication::topLevelWidgets()) shown = shown || widget->isVisible();
      warnings.push_back({owner, std::string(text), shown});
    });
  }

  void TearDown() override {
    app_.reset();
    SettleWindows();
    SetWarningCapture(std::move(previousCapture_));
    std::filesystem::current_path(previousDirectory_);
  }

  // boardText: as --board gives it; without one, tavrenk.cfg may choose.
  SimulatorApp& Start(BoardChoice board, std::optional<std::string> startupDataFile = std::nullopt,
                      RunOutputs outputs = {}, std::optional<std::string> boardText = std::nullopt) {
    app_.reset();
    SettleWindows();
    app_ = std::make_unique<SimulatorApp>(std::move(board), std::move(startupDataFile), std::move(outputs),
                                          std::move(boardText));
    // The settings dialog lists the ports of a computer without any, unless
    // a test gives it a tree of its own.
    app_->SetBoardSeams(NoBoards());
    app_->InitInstance();
    SettleWindows();
    return *app_;
  }
  SimulatorApp& Start(std::string_view boardText = "emulator") {
    return Start(boardText == "emulator" ? Emulator() : ChooseBoard(boardText, NoBoards()), std::nullopt, {},
                 std::string(boardText));
  }
  // A computer without a board of any kind.
  BoardSeams NoBoards() const {
    BoardSeams seams;
    seams.parportLocations = {(scratch_.Path() / "no-parport").string(), "/dev"};
    seams.gpioRoot = (scratch_.Path() / "no-gpio").string();
    seams.ftdi = std::make_shared<FakeFtdi>();
    return seams;
  }
  // The emulated board, its provider kept for the test to look behind.
  BoardChoice Emulator() {
    auto provider = std::make_unique<EmulatorProvider>();
    emulator_ = provider.get();
    return BoardChoice{MakeEmulatedBoard(std::move(provider)), {}};
  }
  // The board of the last download of the board Emulator() made.
  std::shared_ptr<EmulatedBoard> LastBoard() const { return emulator_ ? emulator_->LastBoard() : nullptr; }

  SimulatorApp& App() { return *app_; }
  MainWindow& Main() { return *app_->Main(); }
  Settings& CurrentSettings() { return app_->CurrentSettings(); }
  LayoutUnits& Units() { return app_->Units(); }
  std::filesystem::path Here() const { return scratch_.Path(); }
  const ScratchDir& Scratch() const { return scratch_; }

  // Lets the windows take their sizes and closed windows go.
  static void SettleWindows() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::processEvents();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  // The widget that takes a window's keys, as the focused client area does.
  template <typename Window>
  static QWidget* KeyTarget(Window& window) {
    return window.ClientWidget();
  }

  std::vector<std::string> WarningTexts() const {
    std::vector<std::string> texts;
    for (const Warning& warning : warnings) texts.push_back(warning.text);
    return texts;
  }

  std::vector<Warning> warnings;

 private:
  EmulatorProvider* emulator_ = nullptr;
  ScratchDir scratch_;
  std::filesystem::path previousDirectory_;
  WarningCapture previousCapture_;
  std::unique_ptr<SimulatorApp> app_;
};

}  // namespace tavrenk::testing
