// The desktop program's tests run on Qt's offscreen platform unless told
// otherwise, so that they need no display, and in a home of their own, so
// that what Qt keeps (QtProject.conf, caches) never lands in the real one.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

namespace {

QtMessageHandler standardHandler = nullptr;

// The offscreen platform says so for every window it cannot resize or
// raise; that is noise here.
void QuietOffscreenNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QStringLiteral("This plugin does not support"))) return;
  if (standardHandler) {
    standardHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// HOME and the XDG folders below TAVRENK_UI_TEST_HOME, for these tests and
// the programs they start.
void UseTheTestHome() {
  const std::filesystem::path home = TAVRENK_UI_TEST_HOME;
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", ".config"}, std::pair{"XDG_CACHE_HOME", ".cache"},
                                         std::pair{"XDG_DATA_HOME", ".local/share"}}) {
    ::setenv(variable, (home / folder).c_str(), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseTheTestHome();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  standardHandler = qInstallMessageHandler(QuietOffscreenNotes);
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
