/*
 * Words the line that follows a failed download's message. A fault of the file becomes a place in
 * it; a PROM type that is too small leads to a second, emulated run that counts the whole file,
 * from which OversizeHint suggests cutting the padding or a larger type. The helpers at the top
 * make names and commands fit to be copied into a shell.
 */
#include "engine/failure_hint.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/memory_type.h"
#include "common/text.h"
#include "engine/dry_run.h"

namespace tavrenk {

namespace {

// A record in a hint is cut here.
constexpr std::size_t kRecordShown = 60;

// The smallest type that takes this many bytes sent, if any.
std::optional<std::uint8_t> SmallestTypeFor(std::uint64_t bytes) {
  for (std::uint8_t index = 0; index < kMemoryTypeCount; ++index) {
    // The capacity itself is already one too many: a type with capacity 1000 takes at most 999
    // bytes sent. Taking the first match relies on the table running from the smallest capacity
    // up.
    if (bytes < kMemoryTypes[index].capacity) return index;
  }
  return std::nullopt;
}

// A word with characters that would act on a terminal, as $'...' with
// every byte outside printable ASCII escaped: one line that bash, zsh and
// ksh read back as the same bytes.
std::string EscapedCommandWord(std::string_view word) {
  std::string quoted = "$'";
  for (const char c : word) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and would print
    // with too many digits.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '\'') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[8];
      // Byte 0x1B becomes the four characters \x1b, which fit the buffer with their terminator.
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// A word of a command line to copy: quoted only where a shell needs it.
std::string CommandWord(std::string_view word) {
  if (Printable(word) != word) return EscapedCommandWord(word);
  // An empty word is not plain: left unquoted it would vanish from the command line.
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("._-/+,:@").find(c) != std::string_view::npos;
  });
  return plain ? std::string(word) : ShellQuoted(word);
}

// design.mcs -> design-cut.mcs
std::string CutName(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  const std::size_t slash = fileName.rfind('/');
  // A dot before the last slash belongs to a folder: "v1.2/design" becomes "v1.2/design-cut", not
  // a changed folder name.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return std::string(fileName) + "-cut";
  }
  return std::string(fileName.substr(0, dot)) + "-cut" + std::string(fileName.substr(dot));
}

}  // namespace

// The count without padding still includes the closing byte of an RBT or .bit download, which is
// not part of the design.
std::uint64_t OversizeFacts::DesignBytes() const { return BytesWithoutPadding() - (HasClosingByte(format) ? 1 : 0); }

OversizeFacts CountOversize(const std::string& fileName, std::uint8_t memoryIndex) {
  // Counting past the capacity lets the run reach the end of the file or a fault that the capacity
  // would have hidden.
  const DryRun run = RunOnEmulatedBoard(fileName, memoryIndex, {}, true);
  OversizeFacts facts;
  facts.format = FormatOf(fileName);
  facts.memoryIndex = memoryIndex;
  facts.bytes = run.report.bytesSent;
  // The closing byte is FF too; it is no padding.
  const std::uint64_t closing = HasClosingByte(facts.format) ? 1 : 0;
  // With 1101 bytes sent, 1000 of design and a closing byte, 100 are padding. The minimum keeps
  // the unsigned subtraction from wrapping when the run broke off before the closing byte was
  // sent.
  facts.paddingBytes = facts.bytes - std::min(facts.bytes, run.report.designBytes + closing);
  if (IsFileFault(run.result)) {
    facts.laterFault = run.result;
    facts.laterPlace = run.report.place;
  }
  return facts;
}

std::string PlaceHint(const FilePlace& place, std::string_view fileName) {
  if (place.unit == FilePlace::Unit::kNone) return {};
  std::string hint = place.unit == FilePlace::Unit::kByte ? "byte " : "line ";
  hint += std::to_string(place.number) + " of " + Printable(fileName);
  // Quoted, so that a blank at its end shows; "..." after it when cut.
  if (place.unit == FilePlace::Unit::kLine && !place.record.empty()) {
    // Cut before Printable is applied, so the limit counts characters of the record itself.
    hint += ": \"" + Printable(std::string_view(place.record).substr(0, kRecordShown)) + '"';
    if (place.record.size() > kRecordShown) hint += "...";
  }
  return hint;
}

std::string CutCommand(const OversizeFacts& facts, std::string_view fileName) {
  const DataFormatRow* format = FindFormat(facts.format);
  if (!format || format->srecordName.empty()) return {};
  const std::string type = " -" + std::string(format->srecordName);
  // The end of the -crop range is exclusive: a design of 1000 bytes keeps addresses 0 to 999. The
  // type follows both names, so the output keeps the input's format.
  return "srec_cat " + CommandWord(fileName) + type + " -crop 0 " + std::to_string(facts.DesignBytes()) + " -o " +
         CommandWord(CutName(fileName)) + type;
}

std::string BytesSentText(std::uint64_t bytes, DataFormat format) {
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") +
         (HasClosingByte(format) ? ", the closing FF byte included" : "");
}

std::string OversizeHint(const OversizeFacts& facts, std::string_view fileName) {
  // A later fault comes first, because neither a larger type nor a cut at the padding is known to
  // get such a file loaded.
  if (facts.laterFault != DownloadResult::kSuccess) {
    return "Further on the file fails: " + DownloadMessage(facts.laterFault) + ", " +
           PlaceHint(facts.laterPlace, fileName);
  }
  const std::uint32_t capacity = kMemoryTypes[facts.memoryIndex].capacity;
  std::string hint = "The file sends " + BytesSentText(facts.bytes, facts.format) + "; " +
                     std::string(MemoryTypeName(facts.memoryIndex)) + " takes " + std::to_string(capacity - 1) +
                     " at most";
  const std::optional<std::uint8_t> whole = SmallestTypeFor(facts.bytes);
  const std::optional<std::uint8_t> cut = SmallestTypeFor(facts.BytesWithoutPadding());
  // Cutting is offered only when it changes the type needed, which includes a file that no type
  // holds whole but one holds once cut.
  if (facts.paddingBytes > 0 && cut && cut != whole) {
    hint += "; it is a design of " + std::to_string(facts.DesignBytes()) + " bytes followed by " +
            std::to_string(facts.paddingBytes) + " bytes of FF padding, ";
    const std::string command = CutCommand(facts, fileName);
    hint += command.empty() ? "which no common tool cuts off: make the file again without it"
                            : "which " + command + " cuts off";
    // Named only when even the cut file needs a larger type than the one tried.
    if (*cut > facts.memoryIndex) hint += ", for " + std::string(MemoryTypeName(*cut));
    return hint;
  }
  hint +=
      whole ? "; the smallest type that holds it is " + std::string(MemoryTypeName(*whole)) : "; no PROM type holds it";
  return hint;
}

bool TooSmall(DownloadResult result) {
  return result == DownloadResult::kMemoryTooSmall || result == DownloadResult::kRbtMemoryTooSmall;
}

std::string FailureHint(DownloadResult result, const FilePlace& place, const std::string& fileName,
                        std::optional<std::uint8_t> memoryIndex) {
  if (IsFileFault(result)) return PlaceHint(place, fileName);
  // The count opens the file again by its name, so callers with data from elsewhere leave the
  // index empty and get no hint here.
  if (TooSmall(result) && memoryIndex) return OversizeHint(CountOversize(fileName, *memoryIndex), fileName);
  return {};
}

}  // namespace tavrenk
