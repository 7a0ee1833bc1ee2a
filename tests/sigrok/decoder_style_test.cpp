// The decoder in the form libsigrokdecode takes decoders in (its HACKING
// file), so that it stays ready to be sent there.
#include <gtest/gtest.h>

#include <regex>

#include "sigrok/sigrok_support.h"

namespace tavrenk {
namespace {

using namespace testing;

const std::filesystem::path kDecoder = kSigrokContrib / "libsigrokdecode/decoders/tavrenk";
const char* const kFiles[] = {"__init__.py", "pd.py"};

// What PEP-8 checkers do not see: libsigrokdecode's file header and
// licence, single quotes, no double blank lines, a short description.
TEST(DecoderStyle, KeepsLibsigrokdecodesOwnRules) {
  for (const char* file : kFiles) {
    SCOPED_TRACE(file);
    const std::string text = ReadWholeFile(kDecoder / file);
    EXPECT_EQ(text.rfind("##\n## This file is part of the libsigrokdecode project.\n##\n", 0), 0u);
    EXPECT_NE(text.find("## the Free Software Foundation; either version 2 of the License, or\n"), std::string::npos);
    EXPECT_EQ(text.find('"'), std::string::npos) << "a double quote";
    EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << "a double blank line";
  }
  std::smatch desc;
  const std::string pd = ReadWholeFile(kDecoder / "pd.py");
  ASSERT_TRUE(std::regex_search(pd, desc, std::regex(R"(\n    desc = '([^']*)'\n)")));
  EXPECT_LE(desc[1].length(), 55);
  EXPECT_EQ(desc[1].str().back(), '.');
}

// PEP-8, but for the "##" header lines and the single blank lines between
// definitions that libsigrokdecode's decoders have.
TEST(DecoderStyle, PassesPycodestyle) {
  if (std::string(TAVRENK_PYCODESTYLE).empty()) {
    GTEST_SKIP() << "pycodestyle is not installed (scripts/install-deps installs it)";
  }
  const CliRun run = RunProgram(TAVRENK_PYCODESTYLE, {"--ignore=E266,E302,E305", kFiles[0], kFiles[1]}, kDecoder);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out + run.err, "");
}

}  // namespace
}  // namespace tavrenk
