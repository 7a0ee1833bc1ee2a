#include "link/vcd_trace.h"

#include "link/simulator_link.h"

namespace tavrenk {

namespace {

struct VcdSignal {
  const char* name;
  bool onStatus;  // a status-register line, else a data-register line
  std::uint8_t mask;
};

// In the order of the board's connector; the identifier of signal i is
// the letter 'a' + i.
constexpr std::array<VcdSignal, VcdTrace::kSignals> kVcdSignals{{
    {"reset", false, lines::kReset},
    {"data", false, lines::kData},
    {"frame", false, lines::kFrame},
    {"clock", false, lines::kClock},
    {"clock2", false, lines::kClock2},
    {"return", true, lines::kReturnLine},
}};

char Identifier(std::size_t signal) { return static_cast<char>('a' + signal); }

}  // namespace

VcdTrace::VcdTrace(std::FILE* stream, std::uint16_t baseAddress)
    : TraceWriter(stream), dataAddress_(baseAddress), statusAddress_(static_cast<std::uint16_t>(baseAddress + 1)) {
  levels_.fill('x');
  Print("$version tavrenk " TAVRENK_VERSION " $end\n");
  Print(
      "$comment The parallel port at %04X: the data-register lines the board reads (pins 2, 3, 4, 5 and 7)"
      " and the status line it answers on (return: pin 12, status register %04X bit 5; low is a 1 bit)."
      " One time step is one port access at the nominal port speed of 1 us. $end\n",
      dataAddress_, statusAddress_);
  Print("$timescale 1us $end\n$scope module parport $end\n");
  for (std::size_t i = 0; i < kSignals; ++i) Print("$var wire 1 %c %s $end\n", Identifier(i), kVcdSignals[i].name);
  Print("$upscope $end\n$enddefinitions $end\n");
}

void VcdTrace::Out(std::uint16_t address, std::uint8_t value) {
  if (address == dataAddress_) {
    Access(Register::kData, value);
  } else {
    ++time_;  // a register the board does not see: time passes, no line moves
  }
}

void VcdTrace::In(std::uint16_t address, std::uint8_t value) {
  if (address == statusAddress_) {
    Access(Register::kStatus, value);
  } else {
    ++time_;
  }
}

void VcdTrace::Access(Register reg, std::uint8_t value) {
  // A timestamp, the six signals with their identifiers, and the dump
  // markers of the first step fit easily.
  char text[128];
  int length = std::snprintf(text, sizeof text, "#%llu\n%s", static_cast<unsigned long long>(time_),
                             time_ == 0 ? "$dumpvars\n" : "");
  const int header = length;
  for (std::size_t i = 0; i < kSignals; ++i) {
    const VcdSignal& signal = kVcdSignals[i];
    char level = levels_[i];
    if (signal.onStatus == (reg == Register::kStatus)) level = (value & signal.mask) != 0 ? '1' : '0';
    if (level == levels_[i] && time_ != 0) continue;
    levels_[i] = level;
    text[length++] = level;
    text[length++] = Identifier(i);
    text[length++] = '\n';
  }
  if (time_ == 0) length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), "$end\n");
  if (length != header) Put(std::string_view(text, static_cast<std::size_t>(length)));
  ++time_;
}

// The last levels last one step, so that readers show the last access.
void VcdTrace::WritePending() {
  if (time_ != 0) Print("#%llu\n", static_cast<unsigned long long>(time_));
}

}  // namespace tavrenk
