// The progress lines: what tavrenk-cli writes with --progress=lines, and
// the reader the ssh board reads the far side with.
#include "engine/progress_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrenk {
namespace {

using Kind = ProgressLineRead::Kind;

// Checks the text lines that carry a download's progress, result and place of failure.
// ProgressLine, ResultLine and PlaceLine each write one line, ReadProgressLine sorts one line into
// a kind, and ProgressLineReader does this over a stream that arrives in pieces. The table here
// holds the reader to the written form: a near miss, such as a leading zero or a blank too many,
// is a plain message. So a change to a writer's format needs the same change in the reader. Later
// tests cover the round trip, cuts at any point, and the limits on what is held.
TEST(ProgressLines, TheReaderTakesOnlyTheLinesTheWritersWrite) {
  const struct Case {
    std::string line;
    Kind kind;
  } cases[] = {
      {"progress send 10 20", Kind::kProgress},
      {"progress start 0 -", Kind::kProgress},
      {"progress check 18446744073709551615 18446744073709551615", Kind::kProgress},
      {"progress send 10 20 ", Kind::kMessage},
      {"progress send 010 20", Kind::kMessage},
      {"progress send +10 20", Kind::kMessage},
      {"progress send -1 20", Kind::kMessage},
      {"progress send 18446744073709551616 -", Kind::kMessage},
      {"progress  send 10 20", Kind::kMessage},
      {"progress sending 10 20", Kind::kMessage},
      {"progress send 10", Kind::kMessage},
      {"progress send 10 20 30", Kind::kMessage},
      {"progress send 10 --", Kind::kMessage},
      {"result 0", Kind::kResult},
      {"result 101", Kind::kResult},
      {"result -256", Kind::kResult},
      {"result 99999999999999999999999999", Kind::kResult},
      {"result", Kind::kMessage},
      {"result ", Kind::kMessage},
      {"result 01", Kind::kMessage},
      {"result -0", Kind::kMessage},
      {"result +1", Kind::kMessage},
      {"result 1 ", Kind::kMessage},
      {"result 1x", Kind::kMessage},
      {"result 0x10", Kind::kMessage},
      {" result 0", Kind::kMessage},
      {"Result 0", Kind::kMessage},
      {"results 0", Kind::kMessage},
      {"place line 12 :1000", Kind::kPlace},
      {"place line 3", Kind::kPlace},
      {"place byte 40", Kind::kPlace},
      {"place line 3 a\\x1Bb\\x5C", Kind::kPlace},
      {"place line 3 ", Kind::kMessage},
      {"place line 3 a\\x1bb", Kind::kMessage},
      {"place line 3 \\x41", Kind::kMessage},
      {"place line 3 a\\", Kind::kMessage},
      {"place line 3 a\\x4", Kind::kMessage},
      {"place line 3 a\\y41", Kind::kMessage},
      {"place line 3 a\x1b", Kind::kMessage},
      {"place line 03", Kind::kMessage},
      {"place file 3", Kind::kMessage},
      {"place line", Kind::kMessage},
      {"Error in file: Illegal character", Kind::kMessage},
      {"", Kind::kMessage},
  };
  // Progress counts must fit 64 bits: 18446744073709551615 is 2^64 - 1 and passes, one more is a
  // message. A result may have any number of digits because its code is kept as text. In a record
  // only uppercase escapes pass, and \x41 is refused because "A" is written plainly.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadProgressLine(c.line).kind, c.kind) << '"' << c.line << '"';
  }
}

// Values go through the writer and then the reader, so the two are held to each other as well as
// to the fixed texts.
TEST(ProgressLines, WhatIsWrittenReadsBackAsItWas) {
  const DownloadProgress progress{DownloadStage::kSending, 4096, 40000};
  const ProgressLineRead read = ReadProgressLine(ProgressLine(progress));
  ASSERT_EQ(read.kind, Kind::kProgress);
  EXPECT_EQ(read.progress.stage, progress.stage);
  EXPECT_EQ(read.progress.bytesRead, 4096u);
  EXPECT_EQ(read.progress.totalBytes, std::optional<std::uint64_t>(40000));
  // An unknown total is the reader's own, when it knows one.
  const std::string unknown = ProgressLine({DownloadStage::kConfiguring, 0, std::nullopt});
  EXPECT_EQ(unknown, "progress configure 0 -");
  // The second argument stands in for the "-", so the total reads back as 512.
  EXPECT_EQ(ReadProgressLine(unknown, 512).progress.totalBytes, std::optional<std::uint64_t>(512));

  EXPECT_EQ(ResultLine(-256), "result -256");
  EXPECT_EQ(ReadProgressLine(ResultLine(306)).code, "306");

  // A record of every byte goes on one line of printable ASCII and comes
  // back whole.
  std::string record;
  // The counter is an int because an unsigned char would wrap from 255 to 0 and never end the
  // loop. The record holds NUL, line feed and backslash, which would break the line if written as
  // they are.
  for (int byte = 0; byte < 256; ++byte) record += static_cast<char>(byte);
  for (const FilePlace& place :
       {FilePlace{FilePlace::Unit::kLine, 12, ":020000020000FC"}, FilePlace{FilePlace::Unit::kLine, 7, record},
        FilePlace{FilePlace::Unit::kLine, 3, " ends in a blank "}, FilePlace{FilePlace::Unit::kByte, 40, {}}}) {
    const std::string line = PlaceLine(place);
    // A byte from 0x80 up fails this whether char is signed (it is below 0x20) or not (it is above
    // 0x7E). A line feed fails too, so PlaceLine must leave the line end to its caller.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) << line;
    const ProgressLineRead back = ReadProgressLine(line);
    ASSERT_EQ(back.kind, Kind::kPlace) << line;
    EXPECT_EQ(back.place.unit, place.unit);
    EXPECT_EQ(back.place.number, place.number);
    EXPECT_EQ(back.place.record, place.record);
  }
  // The backslash is itself escaped, as \x5C, so a record that happens to contain the text of an
  // escape still reads back as it was.
  EXPECT_EQ(PlaceLine({FilePlace::Unit::kLine, 1, "a\\b\x1b"}), "place line 1 a\\x5Cb\\x1B");
}

// What one pass over a stream left behind, copied out of the reader so that passes can be
// compared. An empty optional means that no such line came.
struct Heard {
  std::vector<std::string> progress;
  std::optional<std::string> result;
  std::optional<FilePlace> place;
  std::vector<std::string> message;
};

Heard HearInPieces(std::string_view stream, std::size_t piece) {
  Heard heard;
  // The callback writes into heard, which is declared first and so outlives the reader. The 99 is
  // the total used where a line says "-".
  ProgressLineReader reader([&heard](const DownloadProgress& p) { heard.progress.push_back(ProgressLine(p)); }, 99);
  // substr shortens the last piece to what is left. A piece of 0 would loop forever.
  for (std::size_t at = 0; at < stream.size(); at += piece) reader.Take(stream.substr(at, piece));
  // Hands over a last line that had no line end; "last words" would be missing without it.
  reader.End();
  heard.result = reader.Result();
  heard.place = reader.Place();
  heard.message = reader.MessageLines();
  return heard;
}

TEST(ProgressLineReader, HearsTheSameInPiecesOfAnySize) {
  // The place stands for the line after it, which is not kept; CR LF ends a
  // line too; a last line needs no line end.
  const std::string stream =
      "progress start 0 -\nprogress send 10 -\r\nError in file: Illegal character\nplace line 1 :0X\n"
      "line 1 of standard input: \":0X\"\nPPWDATA failed\n\nresult 101\nlast words";
  // One piece of the full size is the reference; the loop below must give the same.
  const Heard whole = HearInPieces(stream, stream.size());
  EXPECT_EQ(whole.progress, (std::vector<std::string>{"progress start 0 99", "progress send 10 99"}));
  EXPECT_EQ(whole.result, std::optional<std::string>("101"));
  ASSERT_TRUE(whole.place);
  EXPECT_EQ(whole.place->number, 1u);
  EXPECT_EQ(whole.place->record, ":0X");
  // Gone from the message are the line after the place, which repeats it, and the blank line. Text
  // after the result still counts.
  EXPECT_EQ(whole.message,
            (std::vector<std::string>{"Error in file: Illegal character", "PPWDATA failed", "last words"}));
  // Pieces of 1 part the CR from its LF and split every word; 64 puts several lines into one
  // piece.
  for (const std::size_t piece : {1u, 2u, 7u, 64u}) {
    const Heard pieces = HearInPieces(stream, piece);
    EXPECT_EQ(pieces.progress, whole.progress) << piece;
    EXPECT_EQ(pieces.result, whole.result) << piece;
    EXPECT_EQ(pieces.message, whole.message) << piece;
  }
}

TEST(ProgressLineReader, HoldsALongLineAndALongMessageBounded) {
  ProgressLineReader reader;
  const std::string piece(4096, 'x');
  std::size_t mostHeld = 0;
  // 64 MiB without a line end, sent as 16384 pieces of 4096 bytes.
  constexpr std::size_t kSent = 64u * 1024 * 1024;
  for (std::size_t sent = 0; sent < kSent; sent += piece.size()) {
    reader.Take(piece);
    // Taken after each piece, because the peak may come before the line ends.
    mostHeld = std::max(mostHeld, reader.HeldBytes());
  }
  reader.Take("\n");
  EXPECT_LE(mostHeld, ProgressLineReader::kLongestLine);
  const std::size_t kept = ProgressLineReader::kLongestLine;
  ASSERT_EQ(reader.MessageLines().size(), 1u);
  // The first kLongestLine bytes stay and the rest is only counted, so the count is kSent - kept.
  EXPECT_EQ(reader.MessageLines().front(),
            std::string(kept, 'x') + "... (" + std::to_string(kSent - kept) + " more bytes not shown)");

  // Lines past the message's bound are counted, not kept; a result after
  // them is still heard.
  ProgressLineReader chatty;
  const std::string line = "Error in communication with Simulator\n";
  for (int i = 0; i < 100000; ++i) chatty.Take(line);
  chatty.Take("result 110\n");
  EXPECT_LE(chatty.HeldBytes(), ProgressLineReader::kLongestMessage);
  const std::vector<std::string> lines = chatty.MessageLines();
  // The one extra line is the summary of what was dropped.
  ASSERT_EQ(lines.size(), ProgressLineReader::kMostMessageLines + 1);
  const std::size_t dropped = 100000 - ProgressLineReader::kMostMessageLines;
  // The line feed is not counted: each line is 38 bytes with it and adds 37 to the sum.
  EXPECT_EQ(lines.back(), "... " + std::to_string(dropped) + " more lines (" +
                              std::to_string(dropped * (line.size() - 1)) + " bytes) not shown");
  // The result is kept apart from the message, so a full message does not crowd it out.
  EXPECT_EQ(chatty.Result(), std::optional<std::string>("110"));
}

}  // namespace
}  // namespace tavrenk
