#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <ostream>

#include "ui/framework/template_dialog.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// What a person sees of each dialog, with its faces resolved to one
// installed face: where it opens and how big it is, every control inside
// it, none covering another, every text whole, and the order Tab walks.
constexpr const char* kFixedFace = "DejaVu Sans";

struct DialogCase {
  const char* name;
  int command;
  const char* caption;
  int pointSize;
  QPoint offset;  // from the top-left corner of the main window's client area
  QSize size;
  std::vector<std::string> tabOrder;
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

std::string TextOf(const QWidget* widget) {
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text().toStdString();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return "edit " + edit->text().toStdString();
  return widget->metaObject()->className();
}

// The room a control's text needs beside the control's own parts.
int TextWidth(const QWidget* widget) {
  const QFontMetrics metrics(widget->font());
  if (auto* label = qobject_cast<const QLabel*>(widget)) {
    return label->wordWrap() ? 0 : metrics.horizontalAdvance(label->text());
  }
  if (!qobject_cast<const QAbstractButton*>(widget)) return 0;
  const int text = metrics.horizontalAdvance(qobject_cast<const QAbstractButton*>(widget)->text());
  if (qobject_cast<const QRadioButton*>(widget)) {
    const QStyle* style = widget->style();
    return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget) +
           style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, widget) + text;
  }
  return text;
}

class DialogGeometryTest : public UiTest, public ::testing::WithParamInterface<DialogCase> {
 protected:
  void SetUp() override {
    // Only consulted when the named face is not installed.
    for (const char* face : {"Arial", "Arial CE"}) QFont::insertSubstitution(QString::fromLatin1(face), kFixedFace);
    UiTest::SetUp();
    Start();
  }
  void TearDown() override {
    UiTest::TearDown();
    for (const char* face : {"Arial", "Arial CE"}) QFont::removeSubstitutions(QString::fromLatin1(face));
  }
};

TEST_P(DialogGeometryTest, EveryControlShowsWholeAndTabWalksTheTabStops) {
  const DialogCase& c = GetParam();
  ModalWatcher watcher([&](QWidget* dialog) {
    ASSERT_EQ(QFontInfo(dialog->font()).family().toStdString(), kFixedFace) << "resolved to another face";
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(QFontInfo(dialog->font()).pointSize(), c.pointSize);
    EXPECT_EQ(dialog->pos() - Main().ClientWidget()->mapToGlobal(QPoint(0, 0)), c.offset);
    EXPECT_EQ(dialog->size(), c.size);

    std::vector<QWidget*> controls;
    for (QObject* child : dialog->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) controls.push_back(widget);
    }
    const QRect inside(QPoint(0, 0), dialog->size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const std::string name = TextOf(controls[i]);
      EXPECT_TRUE(inside.contains(controls[i]->geometry())) << name << " reaches out of the dialog";
      EXPECT_LE(TextWidth(controls[i]), controls[i]->width()) << name << " is cut";
      for (std::size_t j = i + 1; j < controls.size(); ++j) {
        EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
            << name << " and " << TextOf(controls[j]) << " overlap";
      }
    }

    std::vector<std::string> tabOrder;
    QWidget* first = dialog->focusWidget();
    ASSERT_NE(first, nullptr) << "no control has the focus";
    for (QWidget* at = first; tabOrder.size() <= controls.size();) {
      tabOrder.push_back(TextOf(at));
      QTest::keyClick(at, Qt::Key_Tab);
      at = dialog->focusWidget();
      if (at == first) break;
    }
    EXPECT_EQ(tabOrder, c.tabOrder);
    dialog->close();
  });
  Main().ExecuteCommand(c.command);
  SettleWindows();
  EXPECT_TRUE(watcher.Seen());
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogGeometryTest,
    ::testing::Values(
        DialogCase{
            "Settings", kCmdSetting, "Tavrenk - setting ", 11, {45, 34}, {401, 270}, {"edit    ", "OK", "Cancel"}},
        DialogCase{"Board",
                   kCmdBoard,
                   "Tavrenk - board",
                   11,
                   {45, 34},
                   {630, 540},
                   {"QListWidget", "edit ", "&Test", "OK", "Cancel"}},
        DialogCase{"About", kCmdAbout, "About Simulator", 10, {46, 36}, {264, 120}, {"OK"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dialog units on a known face: a horizontal unit is a quarter of the
// face's average letter width, a vertical one an eighth of its height.
TEST(DialogUnits, ConvertOnAKnownFace) {
  const QFont face(kFixedFace, 11);
  ASSERT_EQ(QFontInfo(face).family().toStdString(), kFixedFace);
  EXPECT_EQ(DialogUnits(face).ToPixels(20, 15, 178, 120), QRect(45, 34, 401, 270));
  EXPECT_EQ(DialogUnits(face).ToPixels(4, 8, 4, 8), QRect(9, 18, 9, 18));
}

}  // namespace
}  // namespace tavrenk::testing
