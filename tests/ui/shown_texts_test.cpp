// The menus and dialogs as a user meets them, written out here letter by
// letter: what the program builds from its resource tables must read so,
// whatever those tables say.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <span>

#include "ui/framework/template_dialog.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// One menu item: its command, its text with the mnemonic's "&", and the key
// name shown right-aligned after it (none for an item without a key). A row
// with command 0 is a separator.
struct MenuRow {
  int command;
  const char* label = "";
  const char* keyName = nullptr;
  bool checkable = false;
};

struct MenuPin {
  const char* title;
  std::span<const MenuRow> rows;
};

const MenuRow kFileMenu[] = {
    {101, "&Select", "F3"},
    {0},
    {24340, "E&xit  ", "Alt+X"},
};

const MenuRow kSimulatorMenu[] = {
    {102, "&Write into Simulator ", "F6"},
    {103, "Write on &change", nullptr, true},
    {0},
    {111, "Se&tting"},
    {114, "&Board..."},
    {112, "&Save setting"},
    {113, "&Open setting"},
};

const MenuRow kHelpMenu[] = {
    {121, "&Help  ", "F1"},
    {0},
    {122, "&About Simulator"},
};

const MenuPin kMenuBar[] = {
    {"&File", kFileMenu},
    {"Si&mulator", kSimulatorMenu},
    {"&Help", kHelpMenu},
};

class ShownTextsTest : public UiTest {};

TEST_F(ShownTextsTest, MenusReadAsTheyShould) {
  Start();
  const QList<QAction*> popups = Main().menuBar()->actions();
  ASSERT_EQ(popups.size(), std::ssize(kMenuBar));
  for (std::size_t p = 0; p < std::size(kMenuBar); ++p) {
    const MenuPin& pin = kMenuBar[p];
    SCOPED_TRACE(pin.title);
    EXPECT_EQ(popups[p]->text().toStdString(), pin.title);
    ASSERT_NE(popups[p]->menu(), nullptr);
    const QList<QAction*> items = popups[p]->menu()->actions();
    ASSERT_EQ(items.size(), std::ssize(pin.rows));
    for (std::size_t i = 0; i < pin.rows.size(); ++i) {
      const MenuRow& row = pin.rows[i];
      QAction* item = items[i];
      SCOPED_TRACE("item " + std::to_string(i + 1));
      ASSERT_EQ(item->isSeparator(), row.command == 0);
      if (row.command == 0) continue;
      EXPECT_EQ(item->data().toInt(), row.command);
      const std::string shown = std::string(row.label) + (row.keyName ? std::string("\t") + row.keyName : "");
      EXPECT_EQ(item->text().toStdString(), shown);
      EXPECT_EQ(item->isCheckable(), row.checkable);
      EXPECT_TRUE(item->isEnabled());
      EXPECT_FALSE(item->isChecked());
    }
  }
}

// One control of a dialog, in the order the dialog holds them: its kind,
// its identifier (none for a label the dialog never asks for) and its text;
// a text that ends in "..." is only its start (a line made at run time).
struct ControlPin {
  const char* kind;
  int id;
  const char* text;
};

constexpr int kNone = -1;

const ControlPin kSettingsControls[] = {
    {"radio", 200, "XC1718D"},
    {"radio", 201, "XC1736D"},
    {"radio", 202, "XC1765D"},
    {"radio", 203, "XC17128D"},
    {"radio", 204, "XC17256D"},
    {"radio", 205, " 1 MBit"},
    {"label", kNone, "Memory:"},
    {"label", kNone, "RESET polarity"},
    {"radio", 210, "Low"},
    {"radio", 211, "High"},
    {"label", kNone, "Parallel port:"},
    {"edit", 230, "   "},  // the address of the defaults
    {"button", 1, "OK"},
    {"button", 2, "Cancel"},
    {"label", kNone, "-   port  address:  $"},
    {"label", 231, "This computer:..."},
};

const ControlPin kAboutControls[] = {
    {"button", 1, "OK"},
    {"label", kNone, "Tavrenk"},
    {"label", kNone, "Version 1.0 W"},
};

struct DialogPin {
  const char* name;
  int command;
  const char* caption;
  std::span<const ControlPin> controls;
};

void PrintTo(const DialogPin& pin, std::ostream* out) { *out << pin.name; }

const DialogPin kDialogs[] = {
    {"Settings", 111, "Tavrenk - setting ", kSettingsControls},
    {"About", 122, "About Simulator", kAboutControls},
};

std::pair<std::string, std::string> KindAndText(const QWidget* widget) {
  if (auto* radio = qobject_cast<const QRadioButton*>(widget)) return {"radio", radio->text().toStdString()};
  if (auto* button = qobject_cast<const QPushButton*>(widget)) return {"button", button->text().toStdString()};
  if (auto* label = qobject_cast<const QLabel*>(widget)) return {"label", label->text().toStdString()};
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return {"edit", edit->text().toStdString()};
  return {widget->metaObject()->className(), ""};
}

class DialogTextsTest : public UiTest, public ::testing::WithParamInterface<DialogPin> {};

// Every control the dialog shows, and no other, with its text.
TEST_P(DialogTextsTest, ControlsReadAsTheyShould) {
  const DialogPin& pin = GetParam();
  Start();
  ModalWatcher watcher([&](QWidget* modal) {
    EXPECT_EQ(modal->windowTitle().toStdString(), pin.caption);
    auto* dialog = qobject_cast<TemplateDialog*>(modal);
    ASSERT_NE(dialog, nullptr);
    std::vector<QWidget*> controls;
    for (QObject* child : dialog->children()) {
      if (auto* widget = qobject_cast<QWidget*>(child)) controls.push_back(widget);
    }
    EXPECT_EQ(controls.size(), pin.controls.size());
    for (std::size_t i = 0; i < std::min(controls.size(), pin.controls.size()); ++i) {
      const ControlPin& control = pin.controls[i];
      SCOPED_TRACE("control " + std::to_string(i + 1) + ": " + control.text);
      const auto [kind, text] = KindAndText(controls[i]);
      EXPECT_EQ(kind, control.kind);
      const std::string_view wanted(control.text);
      if (wanted.ends_with("...")) {
        EXPECT_EQ(text.rfind(wanted.substr(0, wanted.size() - 3), 0), 0u) << text;
      } else {
        EXPECT_EQ(text, wanted);
      }
      if (control.id != kNone) {
        EXPECT_EQ(dialog->Control(control.id), controls[i]);
      }
    }
    dialog->close();
  });
  Main().ExecuteCommand(pin.command);
  SettleWindows();
  EXPECT_TRUE(watcher.Seen());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogTextsTest, ::testing::ValuesIn(kDialogs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavrenk::testing
