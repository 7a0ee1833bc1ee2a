#include "ui/framework/window_file_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>

#include "ui/framework/window_resources.h"
#include "ui/framework/window_text.h"

namespace tavrenk {

namespace {

bool HasWildcard(const QString& text) { return text.contains(u'*') || text.contains(u'?'); }

// "*.MCS" gives "mcs"; a pattern whose extension holds a wildcard gives none.
QString DefaultSuffixOf(const QString& pattern) {
  const qsizetype dot = pattern.lastIndexOf(u'.');
  if (dot < 0) return {};
  const QString extension = pattern.mid(dot + 1);
  if (extension.isEmpty() || extension.size() > 3 || HasWildcard(extension)) return {};
  return extension.toLower();
}

}  // namespace

FileOpenDialog::FileOpenDialog(QWidget* parent, const std::string& pattern, const QStringList& otherFilters)
    : QFileDialog(parent, QString::fromLatin1(kFileOpenCaption), QDir::currentPath()) {
  // Qt's own dialog, so that it behaves alike everywhere and tests can drive it.
  setOption(QFileDialog::DontUseNativeDialog);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::AnyFile);
  // Without QDir::CaseSensitive, name filters match letters in any case.
  setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::AllDirs);
  const QString startingPattern = ToQString(pattern);
  setNameFilters(QStringList{startingPattern} + otherFilters);
  setDefaultSuffix(DefaultSuffixOf(startingPattern));
  connect(this, &QFileDialog::directoryEntered, this, &FileOpenDialog::FollowDirectory);
  if (auto* model = findChild<QFileSystemModel*>()) {
    connect(model, &QFileSystemModel::rootPathChanged, this, &FileOpenDialog::FollowDirectory);
  }
}

void FileOpenDialog::accept() {
  auto* nameEdit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString typed = nameEdit ? nameEdit->text().trimmed() : QString();
  if (HasWildcard(typed)) {
    QStringList filters = nameFilters();
    if (!filters.contains(typed)) filters.prepend(typed);
    setNameFilters(filters);
    selectNameFilter(typed);
    nameEdit->clear();
    return;
  }
  QFileDialog::accept();
  // A typed directory is entered without closing the dialog.
  if (isVisible()) FollowDirectory(directory().absolutePath());
}

void FileOpenDialog::FollowDirectory(const QString& directory) {
  if (QFileInfo(directory).isDir()) QDir::setCurrent(directory);
}

int RunFileOpenDialog(QWidget* parent, std::string& path, const QStringList& otherFilters) {
  FileOpenDialog dialog(parent, path, otherFilters);
  if (dialog.exec() != QDialog::Accepted) return kIdCancel;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return kIdCancel;
  path = ToStdString(chosen.front());
  return kIdOk;
}

}  // namespace tavrenk
