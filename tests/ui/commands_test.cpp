#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

// What a command visibly did, in words, so that every road to a command can
// be checked against one table of effects.
class CommandsTest : public UiTest {
 protected:
  std::string EffectOf(const std::function<void()>& trigger) {
    std::vector<std::string> effects;
    {
      ModalWatcher watcher([&effects](QWidget* modal) {
        effects.push_back("dialog " + modal->windowTitle().toStdString());
        modal->close();
      });
      trigger();
      SettleWindows();
    }
    for (const std::string& text : WarningTexts()) effects.push_back("warning " + text);
    warnings.clear();
    if (App().Help() && App().Help()->isVisible()) effects.push_back("help window");
    if (std::filesystem::exists(Here() / "tavrenk.cfg")) effects.push_back("tavrenk.cfg written");
    if (!App().Main()) effects.push_back("closed");
    std::string joined;
    for (const std::string& effect : effects) joined += (joined.empty() ? "" : "; ") + effect;
    return joined.empty() ? "nothing" : joined;
  }

  QAction* MenuAction(int command) {
    for (QAction* menu : Main().menuBar()->actions()) {
      for (QAction* item : menu->menu()->actions()) {
        if (!item->isSeparator() && item->data().toInt() == command) return item;
      }
    }
    return nullptr;
  }
};

struct CommandEffect {
  int command;
  const char* effect;
};

// With the defaults and no configuration file.
const CommandEffect kEffects[] = {
    {kCmdSelectDataFile, "dialog File Open"},
    {kCmdWriteIntoSimulator, "warning Can't open this file - unexpected format"},
    {kCmdWriteOnChange, "warning Can't open this file - unexpected format"},
    {kCmdSetting, "dialog Tavrenk - setting "},
    {kCmdBoard, "dialog Tavrenk - board"},
    {kCmdSaveSetting, "tavrenk.cfg written"},
    {kCmdOpenSetting, "warning File can't open"},
    {kCmdHelp, "help window"},
    {kCmdAbout, "dialog About Simulator"},
    {kExitCommand, "closed"},
};

// Every item of the built menu, whatever the table holds, does what the
// effects table says; an item without a listed effect fails, so that a new
// item must reach a handler to pass.
TEST_F(CommandsTest, EveryMenuItemReachesItsHandler) {
  Start();
  std::vector<int> commands;
  for (QAction* menu : Main().menuBar()->actions()) {
    for (QAction* item : menu->menu()->actions()) {
      if (!item->isSeparator()) commands.push_back(item->data().toInt());
    }
  }
  ASSERT_FALSE(commands.empty());
  for (const int command : commands) {
    SCOPED_TRACE(command);
    const auto expected = std::find_if(std::begin(kEffects), std::end(kEffects),
                                       [command](const CommandEffect& e) { return e.command == command; });
    ASSERT_NE(expected, std::end(kEffects)) << "no effect listed for this menu item";
    std::filesystem::remove(Here() / "tavrenk.cfg");
    Start();
    QAction* action = MenuAction(command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(EffectOf([action] { action->trigger(); }), expected->effect);
  }
}

// The menu is the table's: one popup per row, in order, each item with its
// command, a separator where the table has none, and the key name after the
// table's mark shown right-aligned (after a tab) as the accelerator it names.
TEST_F(CommandsTest, MenuIsBuiltFromItsTable) {
  Start();
  const QList<QAction*> popups = Main().menuBar()->actions();
  ASSERT_EQ(static_cast<std::size_t>(popups.size()), kMainMenu.popups.size());
  for (std::size_t p = 0; p < kMainMenu.popups.size(); ++p) {
    const MenuPopupTemplate& popup = kMainMenu.popups[p];
    EXPECT_EQ(popups[p]->text().toStdString(), popup.text);
    const QList<QAction*> items = popups[p]->menu()->actions();
    ASSERT_EQ(static_cast<std::size_t>(items.size()), popup.items.size()) << popup.text;
    for (std::size_t i = 0; i < popup.items.size(); ++i) {
      std::string text(popup.items[i].text);
      std::replace(text.begin(), text.end(), kMenuKeyNameMark, '\t');
      EXPECT_EQ(items[i]->isSeparator(), popup.items[i].command == 0) << text;
      if (items[i]->isSeparator()) continue;
      EXPECT_EQ(items[i]->data().toInt(), popup.items[i].command) << text;
      EXPECT_EQ(items[i]->text().toStdString(), text);
      EXPECT_EQ(items[i]->isCheckable(), popup.items[i].checkable) << text;
    }
  }
  for (const auto& [command, key] : {std::pair{kCmdSelectDataFile, "F3"}, std::pair{kCmdWriteIntoSimulator, "F6"},
                                     std::pair{kCmdHelp, "F1"}, std::pair{kExitCommand, "Alt+X"}}) {
    ASSERT_NE(MenuAction(command), nullptr) << command;
    EXPECT_TRUE(MenuAction(command)->text().endsWith(QString("\t") + key)) << MenuAction(command)->text().toStdString();
  }
}

struct KeyCase {
  const char* name;
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* effect;
};

// Test names show the case, not its bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name; }

const KeyCase kKeys[] = {
    {"F3", Qt::Key_F3, Qt::NoModifier, "dialog File Open"},
    {"F6", Qt::Key_F6, Qt::NoModifier, "warning Can't open this file - unexpected format"},
    {"F1", Qt::Key_F1, Qt::NoModifier, "help window"},
    {"AltX", Qt::Key_X, Qt::AltModifier, "closed"},
    {"AltShiftX", Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "closed"},
    {"CtrlX", Qt::Key_X, Qt::ControlModifier, "nothing"},
    {"ShiftF1", Qt::Key_F1, Qt::ShiftModifier, "nothing"},
    {"F2", Qt::Key_F2, Qt::NoModifier, "nothing"},
};

class AcceleratorTest : public CommandsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AcceleratorTest, KeyReachesItsCommandOrNothing) {
  Start();
  QWidget* target = KeyTarget(Main());
  EXPECT_EQ(EffectOf([&] { QTest::keyClick(target, GetParam().key, GetParam().modifiers); }), GetParam().effect);
}

INSTANTIATE_TEST_SUITE_P(Keys, AcceleratorTest, ::testing::ValuesIn(kKeys),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandsTest, AcceleratorsActOnTheMainWindowFromTheHelpWindow) {
  Start();
  Main().ShowHelp();
  HelpWindow* help = App().Help();
  ASSERT_NE(help, nullptr);

  QTest::keyClick(KeyTarget(*help), Qt::Key_F6);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].owner, &Main());
  EXPECT_EQ(warnings[0].text, "Can't open this file - unexpected format");
  warnings.clear();

  EXPECT_EQ(EffectOf([&] { QTest::keyClick(KeyTarget(*help), Qt::Key_F3); }), "dialog File Open; help window");
  EXPECT_EQ(EffectOf([&] { QTest::keyClick(KeyTarget(*help), Qt::Key_X, Qt::AltModifier); }), "closed");
  EXPECT_EQ(App().Help(), nullptr);
}

TEST_F(CommandsTest, AcceleratorsRestWhileAModalDialogIsOpen) {
  Start();
  std::string effectInside;
  ModalWatcher watcher([&](QWidget* dialog) {
    QTest::keyClick(dialog, Qt::Key_F1);
    QTest::keyClick(KeyTarget(Main()), Qt::Key_F1);
    effectInside = App().Help() ? "help window" : "nothing";
    dialog->close();
  });
  Main().SettingCommand();
  EXPECT_TRUE(watcher.Seen());
  EXPECT_EQ(effectInside, "nothing");
}

TEST_F(CommandsTest, ClosingTheMainWindowAsksNothingAndTakesTheHelpWindowAlong) {
  Start();
  CurrentSettings().portAddress = "378";  // changed, never saved
  Main().ShowHelp();
  ASSERT_NE(App().Help(), nullptr);
  EXPECT_EQ(EffectOf([&] { Main().close(); }), "closed");
  EXPECT_EQ(App().Help(), nullptr);
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
              std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                           [](QWidget* w) { return w->isVisible(); }));
}

}  // namespace
}  // namespace tavrenk::testing
