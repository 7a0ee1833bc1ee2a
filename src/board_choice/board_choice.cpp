#include "board_choice/board_choice.h"

#include <algorithm>

#include "common/text.h"

namespace tavrenk {

namespace {

constexpr char kArgumentSeparator = ':';
// The --board help of tavrenk-cli is wrapped to this many columns.
constexpr std::size_t kHelpColumns = 100;

// The text as the kind reads it, when the text names that kind.
std::optional<BoardText> Match(const BoardKind& kind, std::string_view text) {
  const std::string_view name = kind.name;
  if (text == name) {
    if (kind.argument == BoardArgument::kRequired) return std::nullopt;
    return BoardText{text, {}};
  }
  if (kind.argument != BoardArgument::kNone && text.size() > name.size() && text.starts_with(name) &&
      text[name.size()] == kArgumentSeparator) {
    return BoardText{text, text.substr(name.size() + 1)};
  }
  return std::nullopt;
}

const BoardKind* KindOf(std::string_view text, BoardTable table, BoardText& read) {
  for (const BoardKind& kind : table) {
    if (const std::optional<BoardText> matched = Match(kind, text)) {
      read = *matched;
      return &kind;
    }
  }
  return nullptr;
}

// "a, b and c": the parts with the last one after lastSeparator.
std::string Listed(const std::vector<std::string>& parts, std::string_view lastSeparator) {
  if (parts.size() < 2) return Join(parts, "");
  const std::vector<std::string> most(parts.begin(), parts.end() - 1);
  return Join(most, ", ") + std::string(lastSeparator) + parts.back();
}

std::vector<const BoardForm*> FormsOf(BoardTable table) {
  std::vector<const BoardForm*> forms;
  for (const BoardKind& kind : table) {
    for (const BoardForm& form : kind.forms) forms.push_back(&form);
  }
  return forms;
}

// "parport (default)": the form, and its words in parentheses.
std::string HelpItem(const BoardForm& form, std::string_view words, std::string_view defaultWords) {
  std::string note(form.syntax == kDefaultBoardText ? defaultWords : std::string_view{});
  if (!words.empty()) note += (note.empty() ? "" : "; ") + std::string(words);
  return note.empty() ? form.syntax : form.syntax + " (" + note + ")";
}

// Word by word into lines of at most width characters; an item that does
// not fit on the rest of a line starts the next one.
std::string Wrapped(const std::vector<std::string>& items, std::size_t width, std::size_t indent) {
  std::vector<std::string> lines{""};
  const auto fits = [&](std::size_t length) {
    return lines.back().empty() || lines.back().size() + 1 + length <= width;
  };
  const auto add = [&](std::string_view word) {
    if (!fits(word.size())) lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
  };
  for (const std::string& item : items) {
    if (!fits(item.size())) lines.emplace_back();
    for (const std::string_view word : Split(item, ' ')) add(word);
  }
  return Join(lines, std::string(1, '\n').append(indent, ' '));
}

}  // namespace

BoardChoice ChooseBoard(std::string_view boardText, const BoardSeams& seams, BoardTable table) {
  BoardText read;
  if (const BoardKind* kind = KindOf(boardText, table, read)) return kind->choose(read, seams, table);
  return {nullptr, UnknownBoardMessage(boardText, table)};
}

// A board on another computer checks the address there as its own board
// text says: the kind it names decides, as it would here. A text this
// computer does not know is left to the far side to judge.
bool BoardTextUsesIoAddress(std::string_view boardText, BoardTable table) {
  BoardText read;
  const BoardKind* kind = KindOf(boardText, table, read);
  return kind == nullptr || kind->usesIoAddress(read, table);
}

std::string UnknownBoardMessage(std::string_view boardText, BoardTable table) {
  std::vector<std::string> syntaxes;
  for (const BoardForm* form : FormsOf(table)) syntaxes.push_back(form->syntax);
  return "unknown board \"" + std::string(boardText) + "\" (use " + Listed(syntaxes, " or ") + ")";
}

std::string BoardHelp(std::size_t indent, BoardTable table) {
  const std::vector<const BoardForm*> forms = FormsOf(table);
  std::vector<std::string> items;
  for (const BoardForm* form : forms) {
    items.push_back(HelpItem(*form, form->help, "default") + (form == forms.back() ? "" : ","));
  }
  return Wrapped(items, kHelpColumns - indent, indent);
}

std::string BriefBoardHelp(std::size_t indent, BoardTable table) {
  const std::vector<const BoardForm*> forms = FormsOf(table);
  std::vector<std::string> lines;
  std::optional<BoardGroup> group;
  for (const BoardKind& kind : table) {
    for (const BoardForm& form : kind.forms) {
      const std::string item = (&form == forms.back() ? "or " : "") + HelpItem(form, form.brief, "the default");
      if (group == kind.group) {
        lines.back() += ", " + item;
      } else {
        lines.push_back(item);
      }
      group = kind.group;
    }
  }
  return Join(lines, ",\n" + std::string(indent, ' '));
}

std::string SurveyedKinds(BoardTable table) {
  std::vector<std::string> kinds;
  for (const BoardKind& kind : table) {
    if (!kind.surveyed.empty()) kinds.push_back(kind.surveyed);
  }
  return Listed(kinds, " and ");
}

std::vector<BoardSurvey> SurveyBoards(const BoardSeams& seams, BoardTable table) {
  std::vector<BoardSurvey> surveys;
  for (const BoardKind& kind : table) {
    if (!kind.survey) continue;
    surveys.push_back(kind.survey(seams));
    surveys.back().kind = kind.name;
  }
  return surveys;
}

std::string BoardsReport(const std::vector<BoardSurvey>& surveys) { return Join(surveys, "", &BoardSurvey::report); }

bool AnyBoardUsable(const std::vector<BoardSurvey>& surveys) {
  return std::any_of(surveys.begin(), surveys.end(), [](const BoardSurvey& survey) { return survey.anyUsable; });
}

}  // namespace tavrenk
