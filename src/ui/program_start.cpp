#include "ui/program_start.h"

#include <pwd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "common/text.h"

namespace tavrenk {

namespace fs = std::filesystem;

std::string StartupDataFileName(std::string_view argument) {
  const fs::path given(argument);
  std::error_code error;
  const fs::path absolute = fs::absolute(given, error);
  if (error) return std::string(argument);
  // Only the directory is resolved: the name stays as typed, like the
  // dialog's, and may name no file yet.
  const fs::path directory = fs::weakly_canonical(absolute.parent_path(), error);
  if (error || !absolute.has_filename()) return absolute.string();
  return (directory / absolute.filename()).string();
}

std::string UnansweredXDisplay(bool platformArgument) {
  const char* display = std::getenv("DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (platformArgument || !display || !*display || (wayland && *wayland)) return "";
  if (platform && *platform && std::string_view(platform) != "xcb") return "";
  xcb_connection_t* connection = ::xcb_connect(display, nullptr);
  const bool answers = ::xcb_connection_has_error(connection) == 0;
  ::xcb_disconnect(connection);
  return answers ? "" : "DISPLAY=" + Printable(display) + ": no X server answers there";
}

bool EnterHomeDirectory(std::string& error) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry ? entry->pw_dir : nullptr;
  }
  if (!home || !*home) {
    error = "no home directory is known (HOME is not set)";
    return false;
  }
  if (::chdir(home) != 0) {
    error = std::string("cannot change to the home directory ") + home + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tavrenk
