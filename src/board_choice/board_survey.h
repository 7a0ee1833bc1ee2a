#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavrenk {

// One board a survey found, as a list of boards offers it.
struct BoardOffer {
  std::string boardText;  // what --board and a Board= setting take: "parport:/dev/parport0", "gpio:gpiochip0"
  std::string label;      // for a list: "/dev/parport0 at 378", "FT232R A1B2C3D4", "gpiochip0 (pinctrl-bcm2711)"
  std::string address;    // the port address that goes with it ("378"); empty for a board reached without one
  bool usable = false;
  std::string problem;  // why it is not usable; empty when it is
  std::string fix;      // the one step that makes it usable, starting in lower case; empty when it is
};

// A piece of the settings dialog's port line; an address piece, when
// picked, fills the dialog's address field.
struct PortLinePiece {
  std::string text;
  bool address = false;
};

// What one kind of board finds on this computer, in the one shape every
// kind gives.
struct BoardSurvey {
  std::string_view kind;  // the name of its row: "parport"
  std::string report;     // the lines tavrenk-cli ports prints for it, each ending in "\n"
  bool anyUsable = false;
  std::vector<BoardOffer> offers;
  std::vector<PortLinePiece> portLine;  // its part of the settings dialog's port line; empty: it has none
};

}  // namespace tavrenk
