#pragma once

// Small builders for data files and a scratch directory, for tests.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavrenk::testing {

inline std::string McsRecord(std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> body{static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                 static_cast<std::uint8_t>(address & 0xFF), type};
  body.insert(body.end(), data.begin(), data.end());
  unsigned sum = 0;
  for (std::uint8_t b : body) sum += b;
  body.push_back(static_cast<std::uint8_t>(-sum & 0xFF));
  std::string line = ":";
  char hex[3];
  for (std::uint8_t b : body) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    line += hex;
  }
  return line;
}

inline std::vector<std::uint8_t> PatternBytes(std::size_t count, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(count);
  for (std::uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(seed >> 16);
  }
  return bytes;
}

// Which address records an MCS file carries past 64 KB: extended segment
// (02) or extended linear (04) ones.
enum class McsAddressing { kSegment, kLinear };

inline std::string McsAddressRecord(McsAddressing addressing, std::size_t offset) {
  const auto value = static_cast<std::uint16_t>(addressing == McsAddressing::kSegment ? offset / 16 : offset >> 16);
  const std::uint8_t type = addressing == McsAddressing::kSegment ? 2 : 4;
  return McsRecord(0, type, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

// The address record, data records of recordSize bytes from address 0,
// and the end record, each line ended by eol. Data past 64 KB gets an
// address record at each 64 KB boundary.
inline std::string McsFile(const std::vector<std::uint8_t>& data, std::size_t recordSize = 16,
                           const std::string& eol = "\r\n", McsAddressing addressing = McsAddressing::kSegment) {
  std::string text = McsAddressRecord(addressing, 0) + eol;
  for (std::size_t offset = 0; offset < data.size(); offset += recordSize) {
    if (offset > 0 && offset % 0x10000 == 0) text += McsAddressRecord(addressing, offset) + eol;
    const std::size_t n = std::min(recordSize, data.size() - offset);
    text += McsRecord(static_cast<std::uint16_t>(offset & 0xFFFF), 0,
                      std::vector<std::uint8_t>(data.begin() + offset, data.begin() + offset + n)) +
            eol;
  }
  return text + McsRecord(0, 1, {}) + eol;
}

// Seven header lines, then the bits of data (first bit least significant)
// in rows of rowBits.
inline std::string RbtFile(const std::vector<std::uint8_t>& data, std::size_t rowBits = 32,
                           const std::string& eol = "\r\n") {
  std::string text;
  for (int i = 1; i <= 7; ++i) text += "Header line " + std::to_string(i) + eol;
  std::string bits;
  for (std::uint8_t b : data) {
    for (int i = 0; i < 8; ++i) bits += ((b >> i) & 1) ? '1' : '0';
  }
  for (std::size_t i = 0; i < bits.size(); i += rowBits) text += bits.substr(i, rowBits) + eol;
  return text;
}

// The bytes of an RBT file's bit lines, eight bits to a byte with the
// first bit most significant, as a .bit file holds its bitstream; a last
// group of fewer than eight bits is dropped, as the RBT loader drops it.
inline std::string RbtBitstream(const std::string& rbt) {
  std::string bytes;
  unsigned value = 0, bits = 0, line = 1;
  for (std::size_t i = 0; i < rbt.size(); ++i) {
    const char c = rbt[i];
    if (c == '\r' || c == '\n') {
      if (c == '\n' || i + 1 >= rbt.size() || rbt[i + 1] != '\n') ++line;
      continue;
    }
    if (line <= 7) continue;
    value = value << 1 | (c == '1' ? 1u : 0u);
    if (++bits == 8) {
      bytes += static_cast<char>(value);
      value = bits = 0;
    }
  }
  return bytes;
}

// The header fields of a .bit file that a test builds.
struct BitFields {
  std::string designName = "blinky.ncd;UserID=0xFFFFFFFF";
  std::string part = "3s50evq100";
  std::string date = "2026/12/23";
  std::string time = "19:30:00";
};

inline std::string BigEndian(std::uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

// A Xilinx .bit file: the 9-byte magic field, the field 0001, the text
// fields a-d (each closed by a NUL), then 'e' and the bitstream.
inline std::string BitFile(const std::string& bitstream, const BitFields& fields = {}) {
  std::string file = BigEndian(9, 2) + std::string("\x0F\xF0\x0F\xF0\x0F\xF0\x0F\xF0\x00", 9) + BigEndian(1, 2);
  const std::pair<char, const std::string*> texts[] = {
      {'a', &fields.designName}, {'b', &fields.part}, {'c', &fields.date}, {'d', &fields.time}};
  for (const auto& [key, text] : texts) {
    file += key + BigEndian(static_cast<std::uint32_t>(text->size() + 1), 2) + *text + '\0';
  }
  return file + 'e' + BigEndian(static_cast<std::uint32_t>(bitstream.size()), 4) + bitstream;
}

// Writes the text to the file: replacing it, or as the mode says (app, in).
inline void WriteFile(const std::filesystem::path& path, const std::string& text, std::ios::openmode mode = {}) {
  std::ofstream(path, std::ios::binary | mode) << text;
}

// The one scratch folder of the tests: a fresh directory under the
// system's temporary folder, removed at the end with all in it, even what
// a test made unreadable or unwritable.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrenk-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~ScratchDir() {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    for (auto at = std::filesystem::recursive_directory_iterator(path_, ignored);
         at != std::filesystem::recursive_directory_iterator(); at.increment(ignored)) {
      if (at->is_directory(ignored) && !at->is_symlink(ignored)) {
        std::filesystem::permissions(at->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
      }
    }
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  bool Made() const { return !path_.empty(); }
  const std::filesystem::path& Path() const { return path_; }
  // A path inside, as text.
  std::string PathOf(const std::string& relative) const { return (path_ / relative).string(); }
  void Folder(const std::string& relative) const { std::filesystem::create_directories(path_ / relative); }
  // Writes the file, and the folders it needs inside.
  std::string Write(const std::string& name, const std::string& content) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, content);
    return file.string();
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tavrenk::testing
