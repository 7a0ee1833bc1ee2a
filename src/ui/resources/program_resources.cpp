#include "ui/resources/program_resources.h"

#include <array>

namespace tavrenk {

namespace {

// Menu "SIMMEN". The 0x08 byte right-aligns the key name that follows it.
constexpr std::array kFileItems{
    MenuItemTemplate{kCmdSelectDataFile,
                     "&Select\x08"
                     "F3"},
    MenuItemTemplate{0, ""},
    MenuItemTemplate{kExitCommand,
                     "E&xit  \x08"
                     "Alt+X"},
};
constexpr std::array kSimulatorItems{
    MenuItemTemplate{kCmdWriteIntoSimulator,
                     "&Write into Simulator \x08"
                     "F6"},
    MenuItemTemplate{kCmdWriteOnChange, "Write on &change", true},
    MenuItemTemplate{0, ""},
    MenuItemTemplate{kCmdSetting, "Se&tting"},
    MenuItemTemplate{kCmdBoard, "&Board..."},
    MenuItemTemplate{kCmdSaveSetting, "&Save setting"},
    MenuItemTemplate{kCmdOpenSetting, "&Open setting"},
};
constexpr std::array kHelpItems{
    MenuItemTemplate{kCmdHelp,
                     "&Help  \x08"
                     "F1"},
    MenuItemTemplate{0, ""},
    MenuItemTemplate{kCmdAbout, "&About Simulator"},
};
constexpr std::array kMainPopups{
    MenuPopupTemplate{"&File", kFileItems},
    MenuPopupTemplate{"Si&mulator", kSimulatorItems},
    MenuPopupTemplate{"&Help", kHelpItems},
};

// Accelerators "TAVRENKA". Alt+x and Alt+X are character entries, so
// Alt+Shift+X exits too while Ctrl+X, a different character, does nothing.
constexpr std::array kAcceleratorEntries{
    AcceleratorEntry{kAccelVirtualKey, 0x72, kCmdSelectDataFile},      // F3
    AcceleratorEntry{kAccelVirtualKey, 0x75, kCmdWriteIntoSimulator},  // F6
    AcceleratorEntry{kAccelVirtualKey, 0x70, kCmdHelp},                // F1
    AcceleratorEntry{kAccelAlt, 'x', kExitCommand},
    AcceleratorEntry{kAccelAlt | kAccelLastEntry, 'X', kExitCommand},
};

constexpr std::uint32_t kRadioStartingGroup = kWsGroup | kBsAutoRadioButton;
constexpr std::uint32_t kRadio = kBsAutoRadioButton;
constexpr std::uint32_t kLabel = kWsGroup;
constexpr std::uint32_t kCentredLabel = kWsGroup | kSsCenter;
constexpr std::uint32_t kPushButton = kWsTabStop;
constexpr std::uint32_t kBorderedEdit = kWsBorder | kWsTabStop;

// Dialog "SETTINGW". Only the edit field and the two push buttons are tab
// stops; the "$" of the last text stands just left of the edit field, which
// takes four digits, and the text is wide enough for a face a little wider
// than the dialog's own (DejaVu Sans, where Arial is not installed). Under it,
// the ports of this computer, on one line (a second when there are many).
constexpr std::array kSettingsControls{
    ControlTemplate{kIdMemoryFirst + 0, ControlClass::kButton, kRadioStartingGroup, "XC1718D", 9, 13, 45, 10},
    ControlTemplate{kIdMemoryFirst + 1, ControlClass::kButton, kRadio, "XC1736D", 9, 23, 45, 10},
    ControlTemplate{kIdMemoryFirst + 2, ControlClass::kButton, kRadio, "XC1765D", 9, 33, 45, 10},
    ControlTemplate{kIdMemoryFirst + 3, ControlClass::kButton, kRadio, "XC17128D", 9, 43, 45, 10},
    ControlTemplate{kIdMemoryFirst + 4, ControlClass::kButton, kRadio, "XC17256D", 9, 53, 45, 10},
    ControlTemplate{kIdMemoryFirst + 5, ControlClass::kButton, kRadio, " 1 MBit", 9, 63, 45, 10},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "Memory:", 8, 5, 43, 8},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "RESET polarity", 64, 5, 56, 8},
    ControlTemplate{kIdResetLow, ControlClass::kButton, kRadioStartingGroup, "Low", 65, 13, 46, 8},
    ControlTemplate{kIdResetHigh, ControlClass::kButton, kRadio, "High", 65, 21, 46, 11},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "Parallel port:", 65, 45, 56, 8},
    ControlTemplate{kIdPortAddress, ControlClass::kEdit, kBorderedEdit, "  ?", 135, 52, 24, 12},
    ControlTemplate{kIdOk, ControlClass::kButton, kPushButton, "OK", 43, 98, 36, 14},
    ControlTemplate{kIdCancel, ControlClass::kButton, kPushButton, "Cancel", 95, 98, 35, 14},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "-   port  address:  $", 66, 54, 68, 8},
    ControlTemplate{kIdPortList, ControlClass::kStatic, kLabel, "This computer:", 8, 76, 166, 16},
};

// Dialog "BOARDW": the boards this computer offers, another computer by
// ssh, and what a probe of the chosen one found.
constexpr std::array kBoardControls{
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "Boards:", 8, 6, 120, 8},
    ControlTemplate{kIdBoardList, ControlClass::kListBox, kBorderedEdit, "", 8, 16, 264, 84},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kLabel, "Another computer by ssh, USER@HOST:", 8, 106, 136, 8},
    ControlTemplate{kIdSshDestination, ControlClass::kEdit, kBorderedEdit, "", 146, 104, 126, 12},
    ControlTemplate{kIdBoardVerdict, ControlClass::kStatic, kLabel, "", 8, 122, 264, 90},
    ControlTemplate{kIdBoardTest, ControlClass::kButton, kPushButton, "&Test", 8, 218, 40, 14},
    ControlTemplate{kIdOk, ControlClass::kButton, kPushButton, "OK", 184, 218, 40, 14},
    ControlTemplate{kIdCancel, ControlClass::kButton, kPushButton, "Cancel", 232, 218, 40, 14},
};

constexpr std::array kAboutControls{
    ControlTemplate{kIdOk, ControlClass::kButton, kPushButton, "OK", 54, 41, 24, 14},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kCentredLabel, "Tavrenk", 32, 8, 67, 8},
    ControlTemplate{kNoControlId, ControlClass::kStatic, kCentredLabel, "Version 1.0 W", 32, 18, 67, 8},
};

}  // namespace

constinit const MenuTemplate kMainMenu{kMainMenuName, kMainPopups};
constinit const AcceleratorTable kMainAccelerators{kAcceleratorTableName, kAcceleratorEntries};
constinit const DialogTemplate kSettingsDialog{
    kSettingsDialogName, "Tavrenk - setting ", 20, 15, 178, 120, "Arial CE", 11, kSettingsControls};
constinit const DialogTemplate kBoardDialog{kBoardDialogName, "Tavrenk - board", 20, 15, 280, 240, "Arial CE", 11,
                                            kBoardControls};
constinit const DialogTemplate kAboutDialog{kAboutDialogName, "About Simulator", 23, 19, 132, 64, "Arial", 10,
                                            kAboutControls};

}  // namespace tavrenk
