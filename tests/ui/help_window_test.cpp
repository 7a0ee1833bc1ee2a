#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QScrollBar>

#include "ui/help_text.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

class HelpWindowTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Start();
  }

  HelpWindow& OpenHelp() {
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F1);
    SettleWindows();
    EXPECT_NE(App().Help(), nullptr);
    return *App().Help();
  }
  HelpPage& ScrollerOf(HelpWindow& help) { return help.Page(); }
  QPoint Position(HelpWindow& help) {
    return {ScrollerOf(help).Position(Qt::Horizontal), ScrollerOf(help).Position(Qt::Vertical)};
  }
  void Press(HelpWindow& help, Qt::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) QTest::keyClick(KeyTarget(help), key);
  }
  // Sizes the window so that its client area is this many lines high.
  void ResizeToLines(HelpWindow& help, int lines) {
    const int h = Units().lineHeight;
    help.resize(help.width(), help.height() - help.ClientSize().height() + lines * h);
    SettleWindows();
    ASSERT_EQ(help.ClientSize().height() / h, lines);
  }
};

TEST_F(HelpWindowTest, OpensAtItsPlaceAndSizeWithBothScrollBars) {
  HelpWindow& help = OpenHelp();
  const int w = Units().charWidth;
  const int h = Units().lineHeight;
  EXPECT_EQ(help.windowTitle().toStdString(), "Help");
  EXPECT_EQ(help.pos(), QPoint(60, 110));
  EXPECT_EQ(help.size(), QSize(65 * w, 20 * h));
  EXPECT_EQ(help.parentWidget(), &Main());
  EXPECT_FALSE(help.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(help.windowFlags() & Qt::WindowMaximizeButtonHint);

  HelpPage& scroller = ScrollerOf(help);
  EXPECT_EQ(scroller.Unit(Qt::Horizontal), w);
  EXPECT_EQ(scroller.Unit(Qt::Vertical), h);
  EXPECT_EQ(scroller.Range(Qt::Horizontal), 50);
  EXPECT_EQ(scroller.Range(Qt::Vertical), 61 - help.ClientSize().height() / h);
  EXPECT_EQ(Position(help), QPoint(0, 0));
  auto* area = help.findChild<QAbstractScrollArea*>();
  ASSERT_NE(area, nullptr);
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  EXPECT_TRUE(area->verticalScrollBar()->isVisible());
  EXPECT_EQ(area->verticalScrollBar()->maximum(), scroller.Range(Qt::Vertical));
  EXPECT_EQ(area->horizontalScrollBar()->maximum(), 50);
}

TEST_F(HelpWindowTest, HelpAgainFocusesTheOpenWindowInsteadOfOpeningAnother) {
  HelpWindow& help = OpenHelp();
  Main().activateWindow();
  EXPECT_EQ(&OpenHelp(), &help);
  EXPECT_EQ(App().Help(), &help);
  EXPECT_EQ(Main().findChildren<HelpWindow*>().size(), 1);
  EXPECT_EQ(QApplication::focusWidget(), KeyTarget(help)->parentWidget());
}

TEST_F(HelpWindowTest, EscClosesOnReleaseAndTheNextHelpIsFreshAtTheTop) {
  HelpWindow& first = OpenHelp();
  Press(first, Qt::Key_Down, 3);
  QTest::keyPress(KeyTarget(first), Qt::Key_Escape);
  SettleWindows();
  ASSERT_EQ(App().Help(), &first);
  EXPECT_TRUE(first.isVisible());
  QTest::keyRelease(KeyTarget(first), Qt::Key_Escape);
  SettleWindows();
  EXPECT_EQ(App().Help(), nullptr);

  HelpWindow& second = OpenHelp();
  EXPECT_EQ(Position(second), QPoint(0, 0));
  EXPECT_EQ(second.pos(), QPoint(60, 110));
}

struct KeyStep {
  Qt::Key key;
  int times;
  QPoint expected;  // position in units after the presses
};

// From the top-left corner of a 10-line window: lines, pages, the edges.
TEST_F(HelpWindowTest, KeysScrollByLinesAndPagesWithinTheRange) {
  HelpWindow& help = OpenHelp();
  ResizeToLines(help, 10);
  const int range = 61 - 10;
  const int page = ScrollerOf(help).PageStep(Qt::Vertical);
  EXPECT_EQ(page, (help.ClientSize().height() + 1) / Units().lineHeight - 1);
  const KeyStep steps[] = {
      {Qt::Key_Up, 1, {0, 0}},
      {Qt::Key_Left, 1, {0, 0}},
      {Qt::Key_PageUp, 1, {0, 0}},
      {Qt::Key_Down, 2, {0, 2}},
      {Qt::Key_PageDown, 1, {0, 2 + page}},
      {Qt::Key_Up, 1, {0, 1 + page}},
      {Qt::Key_PageUp, 1, {0, 1}},
      {Qt::Key_Right, 3, {3, 1}},
      {Qt::Key_Left, 1, {2, 1}},
      {Qt::Key_Home, 1, {2, 1}},
      {Qt::Key_End, 1, {2, 1}},
      {Qt::Key_A, 1, {2, 1}},
      {Qt::Key_PageDown, 20, {2, range}},
      {Qt::Key_Down, 1, {2, range}},
      {Qt::Key_Right, 60, {50, range}},
  };
  for (const KeyStep& step : steps) {
    Press(help, step.key, step.times);
    EXPECT_EQ(Position(help), step.expected) << QTest::toString(step.key) << " x" << step.times;
  }
  auto* area = help.findChild<QAbstractScrollArea*>();
  EXPECT_EQ(area->verticalScrollBar()->value(), range);
  EXPECT_EQ(area->horizontalScrollBar()->value(), 50);
}

TEST_F(HelpWindowTest, ResizingSetsTheRangeAndKeepsThePositionInside) {
  HelpWindow& help = OpenHelp();
  ResizeToLines(help, 10);
  Press(help, Qt::Key_PageDown, 20);
  EXPECT_EQ(Position(help).y(), 51);

  ResizeToLines(help, 40);
  EXPECT_EQ(ScrollerOf(help).Range(Qt::Vertical), 21);
  EXPECT_EQ(Position(help).y(), 21);

  ResizeToLines(help, 62);
  EXPECT_EQ(ScrollerOf(help).Range(Qt::Vertical), -1);
  EXPECT_EQ(Position(help).y(), 0);
  EXPECT_EQ(ScrollerOf(help).ScrollBarMaximum(Qt::Vertical), 0);
  Press(help, Qt::Key_Down);
  EXPECT_EQ(Position(help).y(), 0);
  EXPECT_EQ(ScrollerOf(help).Range(Qt::Horizontal), 50);

  ResizeToLines(help, 12);
  EXPECT_EQ(ScrollerOf(help).Range(Qt::Vertical), 49);
  Press(help, Qt::Key_Down);
  EXPECT_EQ(Position(help).y(), 1);
}

TEST_F(HelpWindowTest, PageHoldsFiftyNineLinesOfRealHelp) {
  HelpWindow& help = OpenHelp();
  RecordingPainter painter;
  help.PaintHelp(painter);
  const int h = Units().lineHeight;
  std::size_t drawn = 0;
  for (int k = 1; k <= kHelpLineCount; ++k) {
    const std::string_view line = kHelpLines[static_cast<std::size_t>(k - 1)];
    EXPECT_LE(line.size(), 99u) << "line " << k;
    if (line.empty()) continue;
    ASSERT_LT(drawn, painter.drawn.size());
    EXPECT_EQ(painter.drawn[drawn].x, 18);
    EXPECT_EQ(painter.drawn[drawn].y, k * h);
    EXPECT_EQ(painter.drawn[drawn].text.toStdString(), line);
    ++drawn;
  }
  EXPECT_EQ(drawn, painter.drawn.size());
  EXPECT_GT(drawn, 45u);
  // The page is drawn in page coordinates; the scroller moves the origin.
  Press(help, Qt::Key_Down, 2);
  Press(help, Qt::Key_Right);
  EXPECT_EQ(ScrollerOf(help).Origin(), QPoint(-Units().charWidth, -2 * h));
}

// At its first size the window shows every line whole: nobody has to
// scroll sideways to read the help.
TEST_F(HelpWindowTest, EveryLineFitsTheWindowAtItsFirstSize) {
  HelpWindow& help = OpenHelp();
  const QFontMetrics metrics(KeyTarget(help)->font());
  for (std::string_view line : kHelpLines) {
    EXPECT_LE(18 + metrics.horizontalAdvance(QString::fromUtf8(line.data(), static_cast<int>(line.size()))),
              help.ClientSize().width())
        << line;
  }
}

TEST_F(HelpWindowTest, HelpTextNamesEveryKeyAndTheConfigurationFile) {
  std::string text;
  for (std::string_view line : kHelpLines) text.append(line).append("\n");
  for (const char* needle : {"F1", "F3", "F6", "Alt+X", "Esc", "tavrenk.cfg", "MCS", "RBT", "Save setting",
                             "Open setting", "Error in communication with Simulator",
                             "Selected memory type is to small", "Can't open this file - unexpected format"}) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}

}  // namespace
}  // namespace tavrenk::testing
