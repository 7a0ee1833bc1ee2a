#include "ui/help_window.h"

#include <array>

#include "common/settings.h"
#include "ui/framework/window_text.h"
#include "ui/help_text.h"
#include "ui/simulator_app.h"

namespace tavrenk {

namespace {

constexpr const char* kHelpCaption = "Help";
constexpr QPoint kHelpWindowPosition{60, 110};
constexpr int kHelpWindowColumns = 65;
constexpr int kHelpWindowLines = 20;
constexpr int kHorizontalRange = 50;
constexpr int kFirstVerticalRange = 1;
// The page scrolls until its last line is in view, one empty line below.
constexpr int kPageLines = kHelpLineCount + 2;
constexpr int kHelpTextLeft = 18;

constexpr Qt::WindowFlags kHelpWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                             Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                                             Qt::WindowCloseButtonHint;

struct KeyScroll {
  std::uint16_t virtualKey;
  Qt::Orientation orientation;
  ScrollAction action;
};

constexpr std::array<KeyScroll, 6> kKeyScrolls{{
    {kVkLeft, Qt::Horizontal, ScrollAction::kLineUp},
    {kVkRight, Qt::Horizontal, ScrollAction::kLineDown},
    {kVkUp, Qt::Vertical, ScrollAction::kLineUp},
    {kVkDown, Qt::Vertical, ScrollAction::kLineDown},
    {kVkPrior, Qt::Vertical, ScrollAction::kPageUp},
    {kVkNext, Qt::Vertical, ScrollAction::kPageDown},
}};

}  // namespace

HelpWindow::HelpWindow(QWidget* parent, SimulatorApp& app)
    : Window(parent, QString::fromLatin1(kHelpCaption), kHelpWindowFlags), app_(app) {
  const Settings& settings = app_.CurrentSettings();
  Attr().position = kHelpWindowPosition;
  Attr().size = QSize(kHelpWindowColumns * settings.charWidth, kHelpWindowLines * settings.lineHeight);
  AttachScroller(
      std::make_unique<Scroller>(settings.charWidth, settings.lineHeight, kHorizontalRange, kFirstVerticalRange));
}

HelpWindow::~HelpWindow() {
  if (app_.Help() == this) app_.SetHelpWindow(nullptr);
}

void HelpWindow::PaintHelp(Painter& painter) {
  const int lineHeight = app_.CurrentSettings().lineHeight;
  for (int k = 1; k <= kHelpLineCount; ++k) {
    const QString line = ToQString(kHelpLines[static_cast<std::size_t>(k - 1)]).left(kHelpLineLength);
    if (!line.isEmpty()) painter.TextOut(kHelpTextLeft, k * lineHeight, line);
  }
}

void HelpWindow::HelpKeyDown(std::uint16_t virtualKey) {
  for (const KeyScroll& scroll : kKeyScrolls) {
    if (scroll.virtualKey == virtualKey) SendScroll(scroll.orientation, scroll.action);
  }
}

void HelpWindow::HelpKeyUp(std::uint16_t virtualKey) {
  if (virtualKey == kVkEscape) close();
}

void HelpWindow::HelpSize(QSize clientSize) {
  Scroller* scroller = GetScroller();
  if (!scroller) return;
  const int lineHeight = std::max(app_.CurrentSettings().lineHeight, 1);
  scroller->SetRange(scroller->Range(Qt::Horizontal), kPageLines - clientSize.height() / lineHeight);
}

}  // namespace tavrenk
