#pragma once

#include <string>
#include <string_view>

namespace tavrenk {

// The name Select would store for a data file named on the command line:
// a relative name is taken from the current directory, whose real path
// comes first, as the file dialog shows it. The file need not exist.
std::string StartupDataFileName(std::string_view argument);

// Why Qt cannot open the window on the X display DISPLAY names, where Qt
// would take it (no -platform argument, no other platform or Wayland
// display named): Qt aborts there. Empty when it answers, or when Qt goes
// elsewhere.
std::string UnansweredXDisplay(bool platformArgument);

// Makes the home directory the current one, so that tavrenk.cfg is the
// user's own; false with the reason when it cannot be entered.
bool EnterHomeDirectory(std::string& error);

}  // namespace tavrenk
