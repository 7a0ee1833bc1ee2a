#include "ui/help_window.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>

#include "ui/framework/window_keys.h"
#include "ui/framework/window_text.h"
#include "ui/help_text.h"
#include "ui/main_window.h"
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
constexpr int kScrollBarLimit = 32767;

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

// A unit below one pixel would make every page step a division by zero.
HelpPage::HelpPage(HelpWindow& owner, int xUnit, int yUnit, int xRange, int yRange)
    : QAbstractScrollArea(&owner), owner_(owner), x_{std::max(xUnit, 1), xRange}, y_{std::max(yUnit, 1), yRange} {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  ShowAxis(Qt::Horizontal);
  ShowAxis(Qt::Vertical);
}

QScrollBar* HelpPage::BarOf(Qt::Orientation orientation) const {
  return orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
}

void HelpPage::ShowAxis(Qt::Orientation orientation) {
  QScrollBar* bar = BarOf(orientation);
  bar->setRange(0, ScrollBarMaximum(orientation));
  bar->setSingleStep(1);
  bar->setPageStep(std::max(PageStep(orientation), 0));
}

void HelpPage::SetRange(int xRange, int yRange) {
  x_.range = xRange;
  y_.range = yRange;
  ShowAxis(Qt::Horizontal);
  ShowAxis(Qt::Vertical);
}

void HelpPage::SetPageSize(QSize clientSize) {
  x_.page = (clientSize.width() + 1) / x_.unit - 1;
  y_.page = (clientSize.height() + 1) / y_.unit - 1;
  ShowAxis(Qt::Horizontal);
  ShowAxis(Qt::Vertical);
}

void HelpPage::Scroll(Qt::Orientation orientation, ScrollAction action) {
  const Axis& axis = AxisOf(orientation);
  int step = 0;
  switch (action) {
    case ScrollAction::kLineUp: step = -1; break;
    case ScrollAction::kLineDown: step = 1; break;
    case ScrollAction::kPageUp: step = -axis.page; break;
    case ScrollAction::kPageDown: step = axis.page; break;
  }
  BarOf(orientation)->setValue(std::clamp(Position(orientation) + step, 0, std::max(axis.range, 0)));
}

int HelpPage::Position(Qt::Orientation orientation) const { return BarOf(orientation)->value(); }

int HelpPage::ScrollBarMaximum(Qt::Orientation orientation) const {
  return std::clamp(AxisOf(orientation).range, 0, kScrollBarLimit);
}

QPoint HelpPage::Origin() const { return {-Position(Qt::Horizontal) * x_.unit, -Position(Qt::Vertical) * y_.unit}; }

void HelpPage::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.translate(Origin());
  owner_.PaintHelp(painter);
}

bool HelpPage::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::Resize) {
    const QSize clientSize = viewport()->size();
    if (!owner_.isMinimized()) SetPageSize(clientSize);
    owner_.HelpSize(clientSize);
  }
  return QAbstractScrollArea::viewportEvent(event);
}

void HelpPage::scrollContentsBy(int, int) { viewport()->update(); }

void HelpPage::keyPressEvent(QKeyEvent* event) {
  if (owner_.FilterMessage(*event)) return;
  owner_.HelpKeyDown(VirtualKeyOf(*event));
}

void HelpPage::keyReleaseEvent(QKeyEvent* event) {
  // A held key repeats its press only; the release comes once, at the end.
  if (!event->isAutoRepeat()) owner_.HelpKeyUp(VirtualKeyOf(*event));
}

HelpWindow::HelpWindow(MainWindow& parent, SimulatorApp& app)
    : QMainWindow(&parent, kHelpWindowFlags),
      main_(parent),
      app_(app),
      page_(new HelpPage(*this, app.Units().charWidth, app.Units().lineHeight, kHorizontalRange, kFirstVerticalRange)) {
  const LayoutUnits& units = app_.Units();
  setWindowTitle(QString::fromLatin1(kHelpCaption));
  setAttribute(Qt::WA_DeleteOnClose);
  setCentralWidget(page_);
  setFocusProxy(page_);
  move(kHelpWindowPosition);
  resize(kHelpWindowColumns * units.charWidth, kHelpWindowLines * units.lineHeight);
}

HelpWindow::~HelpWindow() {
  if (app_.Help() == this) app_.SetHelpWindow(nullptr);
}

bool HelpWindow::FilterMessage(const QKeyEvent& event) { return main_.FilterMessage(event); }

void HelpWindow::Focus() {
  raise();
  activateWindow();
  page_->setFocus(Qt::OtherFocusReason);
}

void HelpWindow::PaintHelp(QPainter& painter) {
  const int lineHeight = app_.Units().lineHeight;
  for (int k = 1; k <= kHelpLineCount; ++k) {
    const QString line = ToQString(kHelpLines[static_cast<std::size_t>(k - 1)]).left(kHelpLineLength);
    if (!line.isEmpty()) DrawTextAt(painter, kHelpTextLeft, k * lineHeight, line);
  }
}

void HelpWindow::HelpKeyDown(std::uint16_t virtualKey) {
  for (const KeyScroll& scroll : kKeyScrolls) {
    if (scroll.virtualKey == virtualKey) page_->Scroll(scroll.orientation, scroll.action);
  }
}

void HelpWindow::HelpKeyUp(std::uint16_t virtualKey) {
  if (virtualKey == kVkEscape) close();
}

void HelpWindow::HelpSize(QSize clientSize) {
  const int lineHeight = std::max(app_.Units().lineHeight, 1);
  page_->SetRange(page_->Range(Qt::Horizontal), kPageLines - clientSize.height() / lineHeight);
}

}  // namespace tavrenk
