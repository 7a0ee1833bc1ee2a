#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/emulated_board.h"
#include "board_choice/board_seams.h"
#include "board_choice/board_survey.h"
#include "engine/board.h"

namespace tavrenk {

// The board a text chose, or why it chose none.
struct BoardChoice {
  std::unique_ptr<Board> board;  // null when the text is not understood
  std::string error;             // set, without a board, when the text is not understood

  bool Chosen() const { return board != nullptr; }
};

// One way of writing a kind's board text, for the help and the
// unknown-board message.
struct BoardForm {
  std::string syntax;  // "gpio[:CHIP][:LINES]"
  std::string help;    // tavrenk-cli's words on it, in parentheses after it; empty: none
  std::string brief;   // the desktop program's shorter words; empty: none
};

// What may follow the kind's name after a colon.
enum class BoardArgument {
  kNone,      // the name alone: "ioport"
  kOptional,  // "parport" or "parport:/dev/parport1"
  kRequired,  // "ssh:HOST" only
};

// The line of the desktop program's short --board list a kind goes on: the
// computer's own ports and lines, the USB adapters, the boards elsewhere.
enum class BoardGroup { kPort, kAdapter, kElsewhere };

// A board text as a row reads it: the whole text, and what follows the
// colon after the kind's name (empty when nothing does).
struct BoardText {
  std::string_view text;
  std::string_view argument;
};

struct BoardKind;
using BoardTable = std::span<const BoardKind>;

// One kind of board: everything --board, tavrenk-cli ports and the
// settings dialog know of it. A new backend is its folder and one row of
// BoardKinds() (board_kinds.cpp); nothing above this layer names a kind.
struct BoardKind {
  std::string name;  // the board text's first word: "gpio"
  BoardArgument argument = BoardArgument::kOptional;
  std::vector<BoardForm> forms;
  BoardGroup group = BoardGroup::kPort;
  // The board the text names, on the seams' system; table is the whole
  // table, for a kind that names another board in its text (ssh).
  std::function<BoardChoice(const BoardText&, const BoardSeams&, BoardTable table)> choose;
  // Whether the board is reached through an I/O address, from the text
  // alone; a text the kind does not understand counts as one.
  std::function<bool(const BoardText&, BoardTable table)> usesIoAddress;
  // What tavrenk-cli ports lists of it ("parallel ports"), and the survey
  // that finds them; both empty for a kind with nothing to find.
  std::string surveyed{};
  std::function<BoardSurvey(const BoardSeams&)> survey{};
};

// The kinds of board, in the order the help names them and ports lists them.
BoardTable BoardKinds();

BoardChoice ChooseBoard(std::string_view boardText, const BoardSeams& seams = {}, BoardTable table = BoardKinds());

// Whether the board a text names is reached through an I/O address,
// answered from the text without making a board (an unknown text counts as
// one: it is refused later, where it is used).
bool BoardTextUsesIoAddress(std::string_view boardText, BoardTable table = BoardKinds());

// 'unknown board "TEXT" (use parport, ..., or ssh:[USER@]HOST[:SPEC])'.
std::string UnknownBoardMessage(std::string_view boardText, BoardTable table = BoardKinds());

// tavrenk-cli's --board help: every form with its words, wrapped, each line
// after the first indented by indent blanks; no line end after the last.
std::string BoardHelp(std::size_t indent, BoardTable table = BoardKinds());
// The desktop program's shorter list, a line per BoardGroup, the same way.
std::string BriefBoardHelp(std::size_t indent, BoardTable table = BoardKinds());
// "parallel ports, GPIO chips and FTDI USB adapters": what ports lists.
std::string SurveyedKinds(BoardTable table = BoardKinds());

// Every kind's survey that has one, in the table's order.
std::vector<BoardSurvey> SurveyBoards(const BoardSeams& seams = {}, BoardTable table = BoardKinds());
// The report of tavrenk-cli ports: each survey's lines.
std::string BoardsReport(const std::vector<BoardSurvey>& surveys);
bool AnyBoardUsable(const std::vector<BoardSurvey>& surveys);

// The emulated board over this provider: it dumps, and says in a window's
// title that it is emulated.
std::unique_ptr<Board> MakeEmulatedBoard(std::unique_ptr<EmulatorProvider> provider);

// The OPTIONS of "emulator:OPTIONS": "256k,absent,..." (possibly empty). On
// an unknown option returns nullopt and sets error.
std::optional<BoardOptions> ParseBoardOptions(std::string_view list, std::string& error);

}  // namespace tavrenk
