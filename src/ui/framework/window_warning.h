#pragma once

#include <functional>
#include <string_view>

class QWidget;

namespace tavrenk {

// The one way the program tells the user something went wrong: a modal box
// captioned "Error" with the exclamation icon and an OK button, owned by the
// window that issued the command, or by none before the main window exists.
void ShowWarning(QWidget* owner, std::string_view text);

// While set, warnings go to the capture instead of a box on the screen, so
// that tests can read them without blocking. Returns the previous capture.
using WarningCapture = std::function<void(QWidget* owner, std::string_view text)>;
WarningCapture SetWarningCapture(WarningCapture capture);

inline constexpr std::string_view kWarningCaption = "Error";

}  // namespace tavrenk
