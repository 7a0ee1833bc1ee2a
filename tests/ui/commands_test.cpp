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
    {kCmdSetting, "dialog Tavrenk - setting "},
    {kCmdSaveSetting, "tavrenk.cfg written"},
    {kCmdOpenSetting, "warning File can't open"},
    {kCmdHelp, "help window"},
    {kCmdAbout, "dialog About Simulator"},
    {kExitCommand, "closed"},
};

TEST_F(CommandsTest, MenuIsTheResourceWithItsMarksKeyNamesAndSeparators) {
  Start();
  std::vector<std::string> layout;
  for (QAction* menu : Main().menuBar()->actions()) {
    layout.push_back(menu->text().toStdString() + ":");
    for (QAction* item : menu->menu()->actions()) {
      layout.push_back(item->isSeparator() ? "-"
                                           : std::to_string(item->data().toInt()) + " " + item->text().toStdString());
    }
  }
  EXPECT_EQ(layout, (std::vector<std::string>{"&File:", "101 &Select\tF3", "-", "24340 E&xit  \tAlt+X",
                                              "Si&mulator:", "102 &Write into Simulator \tF6", "103 Write on &change",
                                              "-", "111 Se&tting", "112 &Save setting", "113 &Open setting",
                                              "&Help:", "121 &Help  \tF1", "-", "122 &About Simulator"}));
}

TEST_F(CommandsTest, EveryMenuItemReachesItsHandler) {
  for (const CommandEffect& expected : kEffects) {
    SCOPED_TRACE(expected.command);
    std::filesystem::remove(Here() / "tavrenk.cfg");
    Start();
    QAction* action = MenuAction(expected.command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(EffectOf([action] { action->trigger(); }), expected.effect);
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
