// Arbitrary bytes as the standard error of a far side's "write
// --progress=lines", read by the ssh board's reader. Byte 0 chooses how the
// bytes arrive: bits 0-2 the size of the pieces, bits 3-7 how many 4 KB
// blocks of one long line come first (past the cut of a line from 16 on).
#include <array>
#include <string>
#include <vector>

#include "engine/progress_lines.h"
#include "fuzz_support.h"

namespace tavrenk::fuzz {
namespace {

constexpr std::array<std::size_t, 8> kPieceSizes{1, 2, 3, 7, 64, 512, 4096, 1 << 20};
constexpr std::size_t kBlock = 4096;
// What the reader may hold: its message, and the line it is reading.
constexpr std::size_t kMostHeld = ProgressLineReader::kLongestMessage + ProgressLineReader::kLongestLine;

struct Heard {
  std::vector<std::string> progress;
  std::optional<std::string> result;
  std::optional<FilePlace> place;
  std::vector<std::string> message;
};

// Everything the reader passes on or keeps reads back as itself.
void CheckHeard(const Heard& heard) {
  for (const std::string& line : heard.progress)
    FUZZ_CHECK(ReadProgressLine(line).kind == ProgressLineRead::Kind::kProgress);
  if (heard.result) FUZZ_CHECK(ReadProgressLine("result " + *heard.result).code == *heard.result);
  if (heard.place) {
    const ProgressLineRead back = ReadProgressLine(PlaceLine(*heard.place));
    FUZZ_CHECK(back.kind == ProgressLineRead::Kind::kPlace && back.place.record == heard.place->record &&
               back.place.number == heard.place->number && back.place.unit == heard.place->unit);
  }
  std::size_t kept = 0;
  for (const std::string& line : heard.message) {
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    kept += line.size();
  }
  FUZZ_CHECK(heard.message.size() <= ProgressLineReader::kMostMessageLines + 1);
  FUZZ_CHECK(kept <= ProgressLineReader::kLongestMessage + 200);
}

Heard Hear(const std::string& stream, std::size_t piece) {
  Heard heard;
  ProgressLineReader reader([&heard](const DownloadProgress& p) { heard.progress.push_back(ProgressLine(p)); });
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    reader.Take(std::string_view(stream).substr(at, piece));
    FUZZ_CHECK(reader.HeldBytes() <= kMostHeld);
  }
  reader.End();
  heard.result = reader.Result();
  heard.place = reader.Place();
  heard.message = reader.MessageLines();
  return heard;
}

// Each line the reader takes as one of its own is written back as it came.
void CheckLinesReadBack(std::string_view stream) {
  for (std::size_t start = 0; start <= stream.size();) {
    const std::size_t end = std::min(stream.find('\n', start), stream.size());
    const std::string_view line = stream.substr(start, end - start);
    const ProgressLineRead read = ReadProgressLine(line);
    switch (read.kind) {
      case ProgressLineRead::Kind::kProgress: FUZZ_CHECK(ProgressLine(read.progress) == line); break;
      case ProgressLineRead::Kind::kPlace: FUZZ_CHECK(PlaceLine(read.place) == line); break;
      case ProgressLineRead::Kind::kResult: FUZZ_CHECK("result " + read.code == line); break;
      case ProgressLineRead::Kind::kMessage: break;
    }
    start = end + 1;
  }
}

}  // namespace
}  // namespace tavrenk::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrenk;
  using namespace tavrenk::fuzz;
  if (size == 0) return 0;
  const std::size_t piece = kPieceSizes[data[0] & 7];
  std::string stream(static_cast<std::size_t>(data[0] >> 3) * kBlock, 'x');
  stream.append(AsText(data + 1, size - 1));
  CheckLinesReadBack(AsText(data + 1, size - 1));

  const Heard whole = Hear(stream, stream.size() + 1);
  CheckHeard(whole);
  const Heard pieces = Hear(stream, piece);
  FUZZ_CHECK(pieces.progress == whole.progress && pieces.result == whole.result && pieces.message == whole.message);
  FUZZ_CHECK(pieces.place.has_value() == whole.place.has_value());
  if (whole.place) FUZZ_CHECK(pieces.place->record == whole.place->record);
  return 0;
}
