#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <ostream>

#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// Every control of both dialogs at its pixel rectangle, in creation order,
// with the dialogs' faces resolved to one installed face, so that a change
// to how the dialogs are built cannot move a control unnoticed. A change
// made on purpose prints the new rows to paste in.
constexpr const char* kFixedFace = "DejaVu Sans";

struct Control {
  std::string kind;
  std::string text;
  QRect rect;
  bool operator==(const Control&) const = default;
};

void PrintTo(const Control& c, std::ostream* out) {
  *out << c.kind << " \"" << c.text << "\" (" << c.rect.x() << ", " << c.rect.y() << ", " << c.rect.width() << ", "
       << c.rect.height() << ")";
}

struct Layout {
  std::string caption;
  std::string face;
  int pointSize = 0;
  QPoint offset;  // from the top-left corner of the main window's client area
  QSize size;
  std::vector<Control> controls;
};

struct DialogCase {
  const char* name;
  int command;
  Layout expected;
};

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

Control ControlOf(QWidget* widget) {
  if (auto* radio = qobject_cast<QRadioButton*>(widget))
    return {"radio", radio->text().toStdString(), widget->geometry()};
  if (auto* button = qobject_cast<QPushButton*>(widget))
    return {"button", button->text().toStdString(), widget->geometry()};
  if (auto* label = qobject_cast<QLabel*>(widget)) return {"label", label->text().toStdString(), widget->geometry()};
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return {"edit", edit->text().toStdString(), widget->geometry()};
  return {widget->metaObject()->className(), "", widget->geometry()};
}

void PrintRows(const Layout& layout) {
  std::printf("%s | %s %d | offset %d, %d | size %d x %d\n", layout.caption.c_str(), layout.face.c_str(),
              layout.pointSize, layout.offset.x(), layout.offset.y(), layout.size.width(), layout.size.height());
  for (const Control& c : layout.controls) {
    std::printf("      {\"%s\", \"%s\", {%d, %d, %d, %d}},\n", c.kind.c_str(), c.text.c_str(), c.rect.x(), c.rect.y(),
                c.rect.width(), c.rect.height());
  }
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

  Layout Opened(int command) {
    Layout layout;
    ModalWatcher watcher([&](QWidget* dialog) {
      const QFontInfo face(dialog->font());
      layout.caption = dialog->windowTitle().toStdString();
      layout.face = face.family().toStdString();
      layout.pointSize = face.pointSize();
      layout.offset = dialog->pos() - Main().ClientWidget()->mapToGlobal(QPoint(0, 0));
      layout.size = dialog->size();
      for (QObject* child : dialog->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) layout.controls.push_back(ControlOf(widget));
      }
      dialog->close();
    });
    Main().ExecuteCommand(command);
    SettleWindows();
    EXPECT_TRUE(watcher.Seen());
    return layout;
  }
};

TEST_P(DialogGeometryTest, EveryControlStaysWhereItIs) {
  const Layout actual = Opened(GetParam().command);
  const Layout& expected = GetParam().expected;
  ASSERT_EQ(actual.face, expected.face) << "the dialog's face resolved to another installed face";
  EXPECT_EQ(actual.caption, expected.caption);
  EXPECT_EQ(actual.pointSize, expected.pointSize);
  EXPECT_EQ(actual.offset, expected.offset);
  EXPECT_EQ(actual.size, expected.size);
  EXPECT_EQ(actual.controls, expected.controls);
  if (HasFailure()) PrintRows(actual);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogGeometryTest,
    ::testing::Values(DialogCase{"Settings",
                                 kCmdSetting,
                                 {"Tavrenk - setting ",
                                  kFixedFace,
                                  11,
                                  {45, 34},
                                  {401, 270},
                                  {
                                      {"radio", "XC1718D", {20, 29, 101, 23}},
                                      {"radio", "XC1736D", {20, 52, 101, 23}},
                                      {"radio", "XC1765D", {20, 74, 101, 23}},
                                      {"radio", "XC17128D", {20, 97, 101, 23}},
                                      {"radio", "XC17256D", {20, 119, 101, 23}},
                                      {"radio", " 1 MBit", {20, 142, 101, 23}},
                                      {"label", "Memory:", {18, 11, 97, 18}},
                                      {"label", "RESET polarity", {144, 11, 126, 18}},
                                      {"radio", "Low", {146, 29, 104, 23}},
                                      {"radio", "High", {146, 47, 104, 25}},
                                      {"label", "Parallel port:", {146, 101, 126, 18}},
                                      {"edit", "   ", {286, 117, 54, 27}},
                                      {"button", "OK", {97, 221, 81, 32}},
                                      {"button", "Cancel", {214, 221, 79, 32}},
                                      {"label", "-   port  address:  $", {149, 122, 135, 18}},
                                      {"label", "This computer: no parallel port", {18, 171, 374, 36}},
                                  }}},
                      DialogCase{"About",
                                 kCmdAbout,
                                 {"About Simulator",
                                  kFixedFace,
                                  10,
                                  {46, 36},
                                  {264, 120},
                                  {
                                      {"button", "OK", {108, 77, 48, 26}},
                                      {"label", "Tavrenk", {64, 15, 134, 15}},
                                      {"label", "Version 1.0 W", {64, 34, 134, 15}},
                                  }}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrenk::testing
