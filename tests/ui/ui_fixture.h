#pragma once

// A desktop-program session for tests: the real SimulatorApp on the
// offscreen platform, in a scratch directory of its own, with warnings
// collected through the framework's capture instead of boxes on the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board_choice/board_choice.h"
#include "support/data_files.h"
#include "ui/framework/window_painter.h"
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

// Records what a paint hook draws.
class RecordingPainter final : public Painter {
 public:
  struct Text {
    int x;
    int y;
    QString text;
    QColor color;
  };
  explicit RecordingPainter(QColor initial = QColor(1, 2, 3)) : color_(initial) {}
  QColor TextColor() const override { return color_; }
  void SetTextColor(const QColor& color) override { color_ = color; }
  void TextOut(int x, int y, const QString& text) override { drawn.push_back({x, y, text, color_}); }

  std::vector<Text> drawn;

 private:
  QColor color_;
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

  SimulatorApp& Start(BoardChoice board) {
    app_.reset();
    SettleWindows();
    app_ = std::make_unique<SimulatorApp>(std::move(board));
    app_->InitInstance();
    SettleWindows();
    return *app_;
  }
  SimulatorApp& Start(std::string_view boardSpec = "emulator") { return Start(ChooseBoard(boardSpec)); }

  SimulatorApp& App() { return *app_; }
  MainWindow& Main() { return *app_->Main(); }
  Settings& CurrentSettings() { return app_->CurrentSettings(); }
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
  static QWidget* KeyTarget(Window& window) { return window.ClientWidget(); }

  std::vector<std::string> WarningTexts() const {
    std::vector<std::string> texts;
    for (const Warning& warning : warnings) texts.push_back(warning.text);
    return texts;
  }

  std::vector<Warning> warnings;

 private:
  ScratchDir scratch_;
  std::filesystem::path previousDirectory_;
  WarningCapture previousCapture_;
  std::unique_ptr<SimulatorApp> app_;
};

}  // namespace tavrenk::testing
