#include "ui/program_start.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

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
