#pragma once

// Third-party data files, read where they lie beside the repository
// (TAVRENK_REALFILES_DIR), never copied into it.
#include <filesystem>
#include <string>

namespace tavrenk::testing {

inline std::filesystem::path RealFilePath(const std::string& name = {}) {
  return std::filesystem::path(TAVRENK_REALFILES_DIR) / name;
}

// Why a test of such a file skips, for the test output.
inline std::string RealFileMissing(const std::filesystem::path& path) {
  return path.string() +
         " is not there: third-party files are read in place from a folder outside the repository "
         "(TAVRENK_REALFILES_DIR), never copied in";
}

}  // namespace tavrenk::testing
