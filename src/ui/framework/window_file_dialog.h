#pragma once

#include <QFileDialog>
#include <string>

namespace tavrenk {

// The standard file-open dialog.
// - It opens in the current directory showing the files that match the
//   starting pattern (the path buffer's text, e.g. "*.MCS"), letters in any
//   case; further name filters may be offered beside it.
// - The pattern's extension is the default one: a name typed without an
//   extension gets it, spelled in lower case as names on this platform are.
// - A typed name with a wildcard becomes the new pattern; a typed directory
//   is entered. Every directory the dialog shows becomes the program's
//   current directory, and stays so after OK or Cancel.
// - OK leaves in the path buffer the chosen file's full path as the file
//   system spells it, whether the file exists or not, and returns 1;
//   Cancel, Esc or the close box leave the buffer alone and return 2.
class FileOpenDialog final : public QFileDialog {
 public:
  FileOpenDialog(QWidget* parent, const std::string& pattern, const QStringList& otherFilters = {});

  void accept() override;

 private:
  void FollowDirectory(const QString& directory);
};

int RunFileOpenDialog(QWidget* parent, std::string& path, const QStringList& otherFilters = {});

inline constexpr const char* kFileOpenCaption = "File Open";

}  // namespace tavrenk
