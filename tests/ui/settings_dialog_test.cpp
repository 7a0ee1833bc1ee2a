#include "ui/settings_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "engine/download.h"
#include "link/download_result.h"
#include "parport/parport_fakes.h"
#include "support/port_address_cases.h"
#include "ui/resources/program_resources.h"
#include "ui_fixture.h"

namespace tavrenk::testing {
namespace {

const std::string kRangeMessage = "The range of port address must be 100..FFFC and the address must be dividable by 4";

// Drives the settings dialog as a user would, from inside its modal loop.
class SettingsDialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Start();
  }

  // Runs "Setting" from the menu command; steps act on the open dialog.
  // Returns whether the status display was asked to repaint.
  bool RunSetting(const std::function<void(SettingsDialog&)>& steps) {
    bool opened = false;
    ModalWatcher watcher([&](QWidget* modal) {
      auto* dialog = qobject_cast<SettingsDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      opened = true;
      steps(*dialog);
      if (dialog->isVisible()) dialog->close();
    });
    int paints = 0;
    PaintWatch watch(Main().ClientWidget(), paints);
    Main().ExecuteCommand(kCmdSetting);
    SettleWindows();
    EXPECT_TRUE(opened);
    return paints > 0;
  }

  static QRadioButton* Radio(SettingsDialog& dialog, int id) { return qobject_cast<QRadioButton*>(dialog.Control(id)); }
  static QLineEdit* Edit(SettingsDialog& dialog) { return qobject_cast<QLineEdit*>(dialog.Control(kIdPortAddress)); }
  static void Type(SettingsDialog& dialog, const char* text) {
    Edit(dialog)->clear();
    QTest::keyClicks(Edit(dialog), text);
  }
  static void Press(SettingsDialog& dialog, int id) { qobject_cast<QPushButton*>(dialog.Control(id))->click(); }

  static std::vector<int> Checked(SettingsDialog& dialog) {
    std::vector<int> ids;
    for (int id : {200, 201, 202, 203, 204, 205, 210, 211}) {
      if (Radio(dialog, id)->isChecked()) ids.push_back(id);
    }
    return ids;
  }

  struct PaintWatch : QObject {
    PaintWatch(QWidget* widget, int& count) : widget_(widget), count_(count) { widget_->installEventFilter(this); }
    ~PaintWatch() override { widget_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++count_;
      return false;
    }
    QWidget* widget_;
    int& count_;
  };
};

TEST_F(SettingsDialogTest, OpensWithTheSettingsAndRefusesTheDefaultBlanks) {
  const Settings before = CurrentSettings();
  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Tavrenk - setting ");
    EXPECT_EQ(Checked(dialog), (std::vector<int>{205, 210}));
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "   ");
    Press(dialog, kIdOk);
    ASSERT_EQ(warnings.size(), 1u);
    // The blanks were never replaced: the hint follows on a second line.
    EXPECT_EQ(warnings[0].text, std::string(kRangeMessage) + "\n" + std::string(kNoPortAddressDesktopHint));
    EXPECT_EQ(warnings[0].owner, &dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "   ");
  });
  EXPECT_EQ(CurrentSettings().memoryFlags, before.memoryFlags);
  EXPECT_EQ(CurrentSettings().portAddress, "   ");
}

// The first download the README describes: the dialog opens with the field
// focused and its blanks selected, so that typing the address replaces them.
TEST_F(SettingsDialogTest, TypingIntoTheFreshDialogReplacesTheBlanks) {
  RunSetting([&](SettingsDialog& dialog) {
    ASSERT_EQ(dialog.focusWidget(), Edit(dialog));
    QTest::keyClicks(dialog.focusWidget(), "378");
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "378");
    Press(dialog, kIdOk);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(CurrentSettings().portAddress, "378");
}

TEST_F(SettingsDialogTest, OkCopiesTheControlsAndTheNextOpeningShowsThem) {
  const bool repainted = RunSetting([&](SettingsDialog& dialog) {
    Radio(dialog, 202)->click();
    Radio(dialog, 211)->click();
    Type(dialog, "3bc");
    EXPECT_EQ(Checked(dialog), (std::vector<int>{202, 211}));
    Press(dialog, kIdOk);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_TRUE(warnings.empty());
  EXPECT_TRUE(repainted);
  EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(CurrentSettings().resetFlags, (std::array<std::uint16_t, 2>{0, 1}));
  EXPECT_EQ(CurrentSettings().portAddress, "3bc");  // as typed

  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(Checked(dialog), (std::vector<int>{202, 211}));
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "3bc");
  });
}

TEST_F(SettingsDialogTest, RefusedOkCopiesNothingNotEvenTheButtons) {
  RunSetting([&](SettingsDialog& dialog) {
    Radio(dialog, 201)->click();
    Type(dialog, "3FF");
    Press(dialog, kIdOk);
    EXPECT_EQ(WarningTexts(), std::vector<std::string>{kRangeMessage});
    EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(CurrentSettings().portAddress, "   ");
    Type(dialog, "378");
    Press(dialog, kIdOk);
  });
  EXPECT_EQ(warnings.size(), 1u);
  EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(CurrentSettings().portAddress, "378");
}

TEST_F(SettingsDialogTest, CancelEscAndTheCloseBoxChangeNothing) {
  const std::vector<std::pair<const char*, std::function<void(SettingsDialog&)>>> ways{
      {"Cancel", [](SettingsDialog& dialog) { Press(dialog, kIdCancel); }},
      {"Esc", [](SettingsDialog& dialog) { QTest::keyClick(Edit(dialog), Qt::Key_Escape); }},
      {"close box", [](SettingsDialog& dialog) { dialog.close(); }},
  };
  for (const auto& [name, end] : ways) {
    SCOPED_TRACE(name);
    const bool repainted = RunSetting([&, end = end](SettingsDialog& dialog) {
      Radio(dialog, 200)->click();
      Radio(dialog, 211)->click();
      Type(dialog, "278");
      end(dialog);
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), kIdCancel);
    });
    EXPECT_FALSE(repainted);
    EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(CurrentSettings().resetFlags, (std::array<std::uint16_t, 2>{1, 0}));
    EXPECT_EQ(CurrentSettings().portAddress, "   ");
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsDialogTest, AddressFieldTakesFourCharacters) {
  RunSetting([&](SettingsDialog& dialog) {
    Type(dialog, "FFFCX");
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "FFFC");
    Press(dialog, kIdOk);
  });
  EXPECT_EQ(CurrentSettings().portAddress, "FFFC");
}

TEST_F(SettingsDialogTest, GroupWithoutAFlagOpensUncheckedAndStaysSo) {
  CurrentSettings().memoryFlags.fill(0);
  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(Checked(dialog), (std::vector<int>{210}));
    Type(dialog, "378");
    Press(dialog, kIdOk);
  });
  EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{}));
  EXPECT_EQ(CurrentSettings().resetFlags, (std::array<std::uint16_t, 2>{1, 0}));
}

TEST_F(SettingsDialogTest, TheTwoRadioGroupsAreApartAndOnlyEditAndButtonsAreTabStops) {
  RunSetting([&](SettingsDialog& dialog) {
    Radio(dialog, 203)->click();
    Radio(dialog, 211)->click();
    EXPECT_EQ(Checked(dialog), (std::vector<int>{203, 211}));
    std::vector<int> tabStops;
    for (int id : {200, 201, 202, 203, 204, 205, 210, 211, kIdPortAddress, kIdOk, kIdCancel}) {
      if (dialog.Control(id)->focusPolicy() & Qt::TabFocus) tabStops.push_back(id);
    }
    EXPECT_EQ(tabStops, (std::vector<int>{kIdPortAddress, kIdOk, kIdCancel}));
    Press(dialog, kIdCancel);
  });
}

// The entry-point rows of the address table, typed into the field.
class SettingsDialogAddressTable : public SettingsDialogTest, public ::testing::WithParamInterface<PortAddressCase> {};

TEST_P(SettingsDialogAddressTable, FieldMeansWhatTheCheckSays) {
  const PortAddressCase& c = GetParam();
  RunSetting([&](SettingsDialog& dialog) {
    Type(dialog, c.text.c_str());
    if (!FitsAddressField(c)) {
      EXPECT_EQ(Edit(dialog)->text().toStdString(), c.text.substr(0, kPortAddressLength)) << "the field takes no more";
      return;
    }
    Press(dialog, kIdOk);
    EXPECT_EQ(dialog.isVisible(), !c.port.has_value());
  });
  if (!FitsAddressField(c)) return;
  if (c.port) {
    EXPECT_TRUE(warnings.empty());
  } else {
    EXPECT_EQ(WarningTexts(),
              std::vector<std::string>{kRangeMessage +
                                       (c.unsetHint ? "\n" + std::string(kNoPortAddressDesktopHint) : std::string())});
  }
  EXPECT_EQ(CurrentSettings().portAddress, c.port ? c.text : "   ");
  if (c.port) {
    EXPECT_EQ(CheckPortAddress(CurrentSettings().portAddress), c.port);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, SettingsDialogAddressTable, ::testing::ValuesIn(EntryPointAddressCases()),
                         [](const auto& info) { return std::string(info.param.name); });

QLabel* PortList(SettingsDialog& dialog) { return qobject_cast<QLabel*>(dialog.Control(kIdPortList)); }

TEST_F(SettingsDialogTest, ComputerWithoutPortsSaysSo) {
  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(PortList(dialog)->text().toStdString(), "This computer: no parallel port");
  });
}

TEST_F(SettingsDialogTest, PickingAListedPortFillsTheAddress) {
  ScratchDir tree;
  ASSERT_TRUE(tree.Made());
  tree.Write("dev/parport0", "");
  tree.Write("dev/parport1", "");
  BoardSeams seams = NoBoards();
  seams.parportLocations = {
      WriteProcTree(tree, {Port("parport0", "888\t1912\n", {"lp"}), Port("parport1", "53264\t53248\n")}),
      tree.PathOf("dev")};
  App().SetBoardSeams(seams);
  RunSetting([&](SettingsDialog& dialog) {
    QLabel* list = PortList(dialog);
    EXPECT_EQ(list->text().toStdString(),
              "This computer: <a href=\"378\">378</a> (parport0), <a href=\"D010\">D010</a> (parport1)");
    EXPECT_TRUE(list->isVisible());
    emit list->linkActivated("D010");
    EXPECT_EQ(Edit(dialog)->text().toStdString(), "D010");
    EXPECT_TRUE(Edit(dialog)->hasFocus());
    Press(dialog, kIdOk);
  });
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(CurrentSettings().portAddress, "D010");
}

// The chips are named as they are found; a node that is no chip shows by
// its name alone.
TEST_F(SettingsDialogTest, GpioChipsFollowTheParallelPorts) {
  ScratchDir tree;
  ASSERT_TRUE(tree.Made());
  tree.Write("dev/gpiochip0", "");
  tree.Write("dev/gpiochip1", "");
  BoardSeams seams = NoBoards();
  seams.gpioRoot = tree.PathOf("dev");
  App().SetBoardSeams(seams);
  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(PortList(dialog)->text().toStdString(),
              "This computer: no parallel port; GPIO chips: gpiochip0, gpiochip1");
    Press(dialog, kIdCancel);
  });
}

// A board on a USB adapter: the line names the adapters, and the address
// it does not need is kept as it is, blanks too.
TEST_F(SettingsDialogTest, ABoardWithoutAnAddressNamesTheAdaptersAndTakesAnyAddress) {
  Start("ftdi");
  auto bus = std::make_shared<FakeFtdi>();
  bus->Plug(0x6001, 1, 5, "A1B2C3D4");
  bus->Plug(0x6014, 3, 12, "");
  BoardSeams seams = NoBoards();
  seams.ftdi = bus;
  App().SetBoardSeams(seams);
  RunSetting([&](SettingsDialog& dialog) {
    EXPECT_EQ(PortList(dialog)->text().toStdString(),
              "This computer: no parallel port; USB: FT232R A1B2C3D4 (--board ftdi:s:0x0403:0x6001:A1B2C3D4), "
              "FT232H (--board ftdi:d:003/012)");
    Radio(dialog, 203)->click();
    Press(dialog, kIdOk);
    EXPECT_FALSE(dialog.isVisible());
  });
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(CurrentSettings().memoryFlags, (std::array<std::uint16_t, 6>{0, 0, 0, 1, 0, 0}));
  EXPECT_EQ(CurrentSettings().portAddress, "   ");
}

}  // namespace
}  // namespace tavrenk::testing
