// Arbitrary bytes as an MCS file, downloaded into the emulated board.
#include <cstddef>
#include <cstdint>

#include "data_file_fuzz.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

int DigitValue(std::uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void WriteByte(std::uint8_t* at, unsigned value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  at[0] = static_cast<std::uint8_t>(kDigits[(value >> 4) & 0xF]);
  at[1] = static_cast<std::uint8_t>(kDigits[value & 0xF]);
}

// Gives a record line of digits the byte count its length spells and the
// checksum its bytes need, so that mutations reach past the record check.
void MendRecord(std::uint8_t* line, std::size_t length) {
  if (length < 11 || length % 2 == 0 || line[0] != ':') return;
  for (std::size_t i = 1; i < length; ++i) {
    if (DigitValue(line[i]) < 0) return;
  }
  WriteByte(line + 1, static_cast<unsigned>((length - 11) / 2));
  unsigned sum = 0;
  for (std::size_t i = 1; i + 2 < length; i += 2)
    sum += static_cast<unsigned>(DigitValue(line[i]) * 16 + DigitValue(line[i + 1]));
  WriteByte(line + length - 2, (0x100 - (sum & 0xFF)) & 0xFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return tavrenk::fuzz::FuzzDataFile(tavrenk::testing::Format::kMcs, data, size);
}

// Half the mutants have their records mended: the other half keep finding
// what the record check refuses.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed) {
  size = LLVMFuzzerMutate(data, size, maxSize);
  if (seed % 2 == 0 || size < 2) return size;
  std::size_t start = 1;  // after the byte that chooses the run
  for (std::size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == '\r' || data[i] == '\n') {
      MendRecord(data + start, i - start);
      start = i + 1;
    }
  }
  return size;
}
