// Writes the program's icon "TAVRENKI" as a PNG of the given size, for the
// icon theme: the application menu then shows the picture the window shows.
#include <QImage>
#include <QString>
#include <charconv>
#include <iostream>
#include <string_view>

#include "ui/resources/program_resources.h"

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitCantCreate = 73;

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  const std::string_view sizeText = argc == 3 ? argv[1] : "";
  const auto parsed = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
  if (argc != 3 || parsed.ec != std::errc() || parsed.ptr != sizeText.data() + sizeText.size() || size <= 0) {
    std::cerr << "usage: tavrenk-icon-export SIZE FILE.png\n";
    return kExitUsage;
  }
  const QImage picture(tavrenk::kProgramIcon.xpm.data());
  if (picture.isNull()) {
    std::cerr << "tavrenk-icon-export: the icon " << tavrenk::kProgramIconName << " cannot be read\n";
    return 1;
  }
  // Whole multiples keep the pixels of the drawing square and sharp.
  const QImage scaled = picture.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  if (!scaled.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::cerr << "tavrenk-icon-export: cannot write " << argv[2] << '\n';
    return kExitCantCreate;
  }
  return 0;
}
