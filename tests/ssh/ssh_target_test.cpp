#include "ssh/ssh_target.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace tavrenk {
namespace {

TEST(SshTarget, TakesUserHostAndBoard) {
  const struct Case {
    const char* text;
    const char* user;
    const char* host;
    const char* board;
  } cases[] = {
      {"lab-pc", "", "lab-pc", "parport"},
      {"anna@lab-pc.example.org", "anna", "lab-pc.example.org", "parport"},
      {"lab_pc:emulator", "", "lab_pc", "emulator"},
      {"anna@10.0.0.7:emulator:256k,miscount", "anna", "10.0.0.7", "emulator:256k,miscount"},
      {"lab:parport:/dev/parport1", "", "lab", "parport:/dev/parport1"},
  };
  for (const Case& c : cases) {
    std::string error;
    const std::optional<SshTarget> target = ParseSshTarget(c.text, error);
    ASSERT_TRUE(target) << c.text << ": " << error;
    EXPECT_EQ(target->user, c.user);
    EXPECT_EQ(target->host, c.host);
    EXPECT_EQ(target->board, c.board);
    EXPECT_EQ(target->Destination(), std::string(c.user).empty() ? c.host : std::string(c.user) + "@" + c.host);
  }
}

TEST(SshTarget, RefusesWhatCouldBecomeAnOptionOrAShellWord) {
  const struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"-oProxyCommand=touch_x", "the host \"-oProxyCommand=touch_x\" must not begin with \"-\""},
      {"-l:emulator", "the host \"-l\" must not begin with \"-\""},
      {"-x@host", "the user name \"-x\" must not begin with \"-\""},
      {"host:-emulator", "the board name \"-emulator\" must not begin with \"-\""},
      {"host:emulator;reboot", "the board name \"emulator;reboot\" holds a blank, a quote or a shell character"},
      {"host:emulator $(id)", "the board name \"emulator $(id)\" holds a blank, a quote or a shell character"},
      {"ho st", "the host \"ho st\" holds a blank, a quote or a shell character"},
      {"host'", "the host \"host'\" holds a blank, a quote or a shell character"},
      {"a\"b@host", "the user name \"a\"b\" holds a blank, a quote or a shell character"},
      {"host`id`", "the host \"host`id`\" holds a blank, a quote or a shell character"},
      {"ho|st", "the host \"ho|st\" holds a blank, a quote or a shell character"},
      {"a@b@host", "the host \"b@host\" holds a blank, a quote or a shell character"},
      {"", "ssh: board needs a host"},
      {"@host", "ssh: board needs a user name"},
      {"host:", "ssh: board needs a board name"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSshTarget(c.text, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(SshTarget, QuotesEachWordForTheShell) {
  EXPECT_EQ(ShellQuoted("378"), "'378'");
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
  EXPECT_EQ(ShellCommand({"tavrenk-cli", "write", "-", "--board", "emulator:256k"}),
            "'tavrenk-cli' 'write' '-' '--board' 'emulator:256k'");
}

}  // namespace
}  // namespace tavrenk
