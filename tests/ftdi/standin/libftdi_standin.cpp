// A libftdi of our own: the functions the FTDI backend calls, on a USB bus
// of stand-in adapters whose pins drive the emulated board. The chip is
// modelled as far as the backend relies on it: synchronous bit-bang mode
// puts each written byte on the pins and reads the pins just before it;
// its read-back buffer holds 256 bytes, so a write of more with no read
// under way stops there and times out, as a real FT232R's does.
#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "board/emulated_board.h"
#include "standin_control.h"

// Keeps the functions visible to the loader even when the library is built with hidden symbols.
#define STANDIN_EXPORT __attribute__((visibility("default")))

namespace {

constexpr std::uint16_t kVendor = 0x0403;
constexpr std::uint16_t kBoardBase = 0x378;
constexpr std::size_t kReadBackBuffer = 256;
constexpr int kTimeout = LIBUSB_ERROR_TIMEOUT;

struct Adapter {
  std::uint16_t product;
  int bus;
  int address;
  std::string serial;
  bool mayOpen;
};

struct Context {
  ftdi_context base;  // first, so that the library's pointer is ours
  // Kept in the context because ftdi_get_error_string hands out a pointer into it; that pointer
  // holds until the next failure or ftdi_free.
  std::string error;
  Adapter* open = nullptr;
};

struct Transfer {
  // First as well: the caller gets a pointer to this member, and done and cancel cast it back to
  // the whole Transfer.
  ftdi_transfer_control control;
  bool read;
  // 0 for a write that went through, else the libusb code that ftdi_transfer_data_done returns.
  int result;
};

struct Bus {
  // Held by pointer so that an adapter keeps its address when the list grows: open contexts and
  // the device pointers handed out by ftdi_usb_find_all both point at it.
  std::vector<std::unique_ptr<Adapter>> adapters;
  std::unique_ptr<tavrenk::EmulatedBoard> board;
  long unplugAfter = -1;
  bool unplugged = false;
  bool record = false;
  std::vector<std::uint8_t> written;
  std::deque<std::uint8_t> readBack;
  // Not owned. While it is set, the 256-byte limit does not stop a write.
  Transfer* pendingRead = nullptr;
  std::uint8_t latch = 0;
  std::uint8_t outputs = 0;
  unsigned char mode = BITMODE_RESET;
  int baudrate = 0;
  TavrenkStandinCounts counts{};
};

// One bus for the whole process, shared by each context and by the control functions of the tests.
Bus& TheBus() {
  static Bus bus;
  return bus;
}

Context& Of(ftdi_context* ftdi) { return *reinterpret_cast<Context*>(ftdi); }

int Fail(ftdi_context* ftdi, int code, const char* text) {
  Of(ftdi).error = text;
  return code;
}

// A libusb_device is opaque to callers, so an Adapter pointer can travel as one, as long as it
// comes back only to the functions here.
Adapter* AdapterOf(libusb_device* dev) { return reinterpret_cast<Adapter*>(dev); }

// The pins as the chip reads them: its outputs, pulled-up inputs, and on
// bit 7 the board's answer line.
std::uint8_t Pins(const Bus& bus) {
  const bool answer = (bus.board->In(kBoardBase + 1) & 0x20) != 0;
  // With outputs 2F the inputs are 50. A latch of 05 and a high answer then read as 05 | 50 | 80 =
  // D5, so the backend must mask out the pins it does not drive.
  const std::uint8_t inputs = static_cast<std::uint8_t>(~bus.outputs & 0x7F);
  return static_cast<std::uint8_t>((bus.latch & bus.outputs) | inputs | (answer ? 0x80 : 0));
}

void PutOnPins(Bus& bus, std::uint8_t byte) {
  // The pins must be read before the latch and the board change: the byte read back for a write
  // shows the state that the write before it left.
  if (bus.mode == BITMODE_SYNCBB) bus.readBack.push_back(Pins(bus));
  bus.latch = byte;
  // Bits not set as outputs never reach the board; before ftdi_set_bitmode the mask is 0 and the
  // board sees only zeros.
  bus.board->Out(kBoardBase, static_cast<std::uint8_t>(byte & bus.outputs));
  ++bus.counts.bytesWritten;
  if (bus.record) bus.written.push_back(byte);
}

Adapter* Resolve(const char* description, int& code) {
  Bus& bus = TheBus();
  // The code stays -11 until the text has been parsed to its end, then turns to -3. So a malformed
  // string and a device that is not there stay apart.
  code = -11;
  if (description == nullptr || description[0] == '\0' || description[1] != ':') return nullptr;
  const char* rest = description + 2;
  char* end = nullptr;
  if (description[0] == 'd') {
    // Base 10 on purpose: the padded 012 must give 12, where base 0 would read it as octal 10.
    const unsigned long busNumber = std::strtoul(rest, &end, 10);
    if (*end != '/') return nullptr;
    const unsigned long address = std::strtoul(end + 1, &end, 10);
    if (*end != '\0') return nullptr;
    code = -3;
    for (const auto& adapter : bus.adapters) {
      if (adapter->bus == static_cast<int>(busNumber) && adapter->address == static_cast<int>(address)) {
        return adapter.get();
      }
    }
    return nullptr;
  }
  if (description[0] != 'i' && description[0] != 's') return nullptr;
  // Base 0 takes the 0x prefix. Without it, 0403 would be read as octal 259 and match no adapter.
  const unsigned long vendor = std::strtoul(rest, &end, 0);
  if (*end != ':') return nullptr;
  const unsigned long product = std::strtoul(end + 1, &end, 0);
  unsigned long index = 0;
  const char* serial = nullptr;
  if (description[0] == 'i' && *end == ':') index = std::strtoul(end + 1, &end, 0);
  if (description[0] == 's') {
    if (*end != ':') return nullptr;
    serial = end + 1;
  } else if (*end != '\0') {
    return nullptr;
  }
  code = -3;
  for (const auto& adapter : bus.adapters) {
    if (vendor != kVendor || adapter->product != product) continue;
    if (serial != nullptr && adapter->serial != serial) continue;
    // Counts down over the matches only: with index 1 the first match lowers it to 0 and the
    // second is returned. Without an index the first match is taken.
    if (index-- == 0) return adapter.get();
  }
  return nullptr;
}

// The caller gets ownership through the control pointer; exactly one of ftdi_transfer_data_done
// and ftdi_transfer_data_cancel must take it back.
Transfer* NewTransfer(ftdi_context* ftdi, unsigned char* buf, int size, bool read) {
  auto* transfer = new Transfer{};
  transfer->control = {0, buf, size, 0, ftdi, nullptr};
  transfer->read = read;
  return transfer;
}

}  // namespace

extern "C" {

STANDIN_EXPORT struct ftdi_context* ftdi_new(void) { return &(new Context{})->base; }

STANDIN_EXPORT void ftdi_free(struct ftdi_context* ftdi) { delete &Of(ftdi); }

STANDIN_EXPORT int ftdi_set_interface(struct ftdi_context*, enum ftdi_interface) { return 0; }

STANDIN_EXPORT const char* ftdi_get_error_string(struct ftdi_context* ftdi) { return Of(ftdi).error.c_str(); }

STANDIN_EXPORT int ftdi_usb_find_all(struct ftdi_context*, struct ftdi_device_list** devlist, int vendor, int product) {
  int count = 0;
  // Points at the link to fill next, so nodes are appended in the order of plugging and the head
  // needs no special case.
  struct ftdi_device_list** tail = devlist;
  *tail = nullptr;
  for (const auto& adapter : TheBus().adapters) {
    if (vendor != kVendor || adapter->product != product) continue;
    // Allocated with malloc to match the free in ftdi_list_free.
    auto* node = static_cast<ftdi_device_list*>(std::malloc(sizeof(ftdi_device_list)));
    node->next = nullptr;
    node->dev = reinterpret_cast<libusb_device*>(adapter.get());
    *tail = node;
    tail = &node->next;
    ++count;
  }
  return count;
}

STANDIN_EXPORT void ftdi_list_free(struct ftdi_device_list** devlist) {
  while (*devlist != nullptr) {
    // The link is read before its node is freed. At the end the caller's pointer is null, so a
    // second call does nothing.
    ftdi_device_list* next = (*devlist)->next;
    std::free(*devlist);
    *devlist = next;
  }
}

STANDIN_EXPORT uint8_t libusb_get_bus_number(libusb_device* dev) { return static_cast<uint8_t>(AdapterOf(dev)->bus); }

STANDIN_EXPORT uint8_t libusb_get_device_address(libusb_device* dev) {
  return static_cast<uint8_t>(AdapterOf(dev)->address);
}

STANDIN_EXPORT int ftdi_usb_get_strings2(struct ftdi_context* ftdi, struct libusb_device* dev, char* manufacturer,
                                         int mnf_len, char* description, int desc_len, char* serial, int serial_len) {
  const Adapter* adapter = AdapterOf(dev);
  if (!adapter->mayOpen) return Fail(ftdi, -4, "libusb_open() failed");
  // A null buffer is skipped, and a text that is too long is cut but still ended with a zero.
  const auto copy = [](char* to, int length, const std::string& text) {
    if (to != nullptr && length > 0) std::snprintf(to, static_cast<std::size_t>(length), "%s", text.c_str());
  };
  copy(manufacturer, mnf_len, "FTDI");
  copy(description, desc_len, "USB <-> Serial");
  copy(serial, serial_len, adapter->serial);
  return 0;
}

STANDIN_EXPORT int ftdi_usb_open_string(struct ftdi_context* ftdi, const char* description) {
  int code = 0;
  Adapter* adapter = Resolve(description, code);
  if (adapter == nullptr) return Fail(ftdi, code, code == -3 ? "device not found" : "illegal description format");
  if (!adapter->mayOpen) return Fail(ftdi, -4, "libusb_open() failed");
  Of(ftdi).open = adapter;
  // A fresh open starts outside bit-bang mode, so writes leave nothing to read back until
  // ftdi_set_bitmode is called.
  TheBus().mode = BITMODE_RESET;
  return 0;
}

STANDIN_EXPORT int ftdi_usb_close(struct ftdi_context* ftdi) {
  Of(ftdi).open = nullptr;
  return 0;
}

STANDIN_EXPORT int ftdi_set_latency_timer(struct ftdi_context* ftdi, unsigned char latency) {
  if (Of(ftdi).open == nullptr) return Fail(ftdi, -3, "USB device unavailable");
  return latency == 0 ? Fail(ftdi, -1, "latency out of range. Only valid for 1-255") : 0;
}

STANDIN_EXPORT int ftdi_set_bitmode(struct ftdi_context* ftdi, unsigned char bitmask, unsigned char mode) {
  if (Of(ftdi).open == nullptr) return Fail(ftdi, -2, "USB device unavailable");
  TheBus().outputs = bitmask;
  TheBus().mode = mode;
  return 0;
}

STANDIN_EXPORT int ftdi_set_baudrate(struct ftdi_context* ftdi, int baudrate) {
  if (Of(ftdi).open == nullptr) return Fail(ftdi, -3, "USB device unavailable");
  // The rate is only kept for the tests to look at; bytes move at once whatever it is.
  TheBus().baudrate = baudrate;
  return 0;
}

STANDIN_EXPORT int ftdi_tcioflush(struct ftdi_context* ftdi) {
  if (Of(ftdi).open == nullptr) return Fail(ftdi, -3, "USB device unavailable");
  TheBus().readBack.clear();
  return 0;
}

// Moves no data; it only marks a read as under way. It has to come before a write of more than 256
// bytes, or that write stops at the full buffer. The bytes are handed over in
// ftdi_transfer_data_done.
STANDIN_EXPORT struct ftdi_transfer_control* ftdi_read_data_submit(struct ftdi_context* ftdi, unsigned char* buf,
                                                                   int size) {
  Bus& bus = TheBus();
  if (Of(ftdi).open == nullptr || bus.unplugged) return nullptr;
  ++bus.counts.readTransfers;
  bus.pendingRead = NewTransfer(ftdi, buf, size, true);
  return &bus.pendingRead->control;
}

STANDIN_EXPORT struct ftdi_transfer_control* ftdi_write_data_submit(struct ftdi_context* ftdi, unsigned char* buf,
                                                                    int size) {
  Bus& bus = TheBus();
  if (Of(ftdi).open == nullptr || bus.unplugged) return nullptr;
  ++bus.counts.writeTransfers;
  Transfer* transfer = NewTransfer(ftdi, buf, size, false);
  int arriving = size;
  // The count already includes this transfer. With a limit of 3, transfers 1 to 3 go through; the
  // fourth puts out half its bytes and reports the device gone.
  if (bus.unplugAfter >= 0 && bus.counts.writeTransfers > bus.unplugAfter) {
    bus.unplugged = true;
    arriving = size / 2;
    transfer->result = LIBUSB_ERROR_NO_DEVICE;
  }
  for (int i = 0; i < arriving; ++i) {
    // Nobody drains the read-back: the chip stops putting bytes out.
    if (bus.mode == BITMODE_SYNCBB && bus.pendingRead == nullptr && bus.readBack.size() >= kReadBackBuffer) {
      transfer->result = kTimeout;
      break;
    }
    PutOnPins(bus, buf[i]);
    // Kept up to date byte by byte, as ftdi_transfer_data_done returns it as the number of bytes
    // written.
    transfer->control.offset = i + 1;
  }
  return &transfer->control;
}

STANDIN_EXPORT int ftdi_transfer_data_done(struct ftdi_transfer_control* tc) {
  Bus& bus = TheBus();
  // Takes ownership first, so the transfer is freed on each way out.
  std::unique_ptr<Transfer> transfer(reinterpret_cast<Transfer*>(tc));
  if (!transfer->read) {
    if (transfer->result != 0) return transfer->result;
    return tc->offset;
  }
  if (bus.pendingRead == transfer.get()) bus.pendingRead = nullptr;
  // A read submitted before the unplugging fails too, even when enough bytes are waiting.
  if (bus.unplugged) return LIBUSB_ERROR_NO_DEVICE;
  // A read that asks for more than the chip will ever put out never ends;
  // here it fails, so that a test shows it instead of hanging.
  if (bus.readBack.size() < static_cast<std::size_t>(tc->size)) return -1;
  for (int i = 0; i < tc->size; ++i) {
    tc->buf[i] = bus.readBack.front();
    bus.readBack.pop_front();
  }
  bus.counts.bytesReadBack += tc->size;
  return tc->size;
}

STANDIN_EXPORT void ftdi_transfer_data_cancel(struct ftdi_transfer_control* tc, struct timeval*) {
  Bus& bus = TheBus();
  auto* transfer = reinterpret_cast<Transfer*>(tc);
  // Cleared before the delete, so that no later write looks at a freed transfer. Bytes already
  // read back stay until a flush.
  if (bus.pendingRead == transfer) bus.pendingRead = nullptr;
  delete transfer;
}

STANDIN_EXPORT void tavrenk_standin_reset(void) {
  Bus& bus = TheBus();
  // Frees the adapters and the board as well, so close contexts first and drop pointers got from
  // the functions below.
  bus = Bus{};
}

STANDIN_EXPORT void tavrenk_standin_plug(std::uint16_t product, int bus, int address, const char* serial, int mayOpen) {
  Bus& theBus = TheBus();
  theBus.adapters.push_back(std::make_unique<Adapter>(Adapter{product, bus, address, serial, mayOpen != 0}));
  // The first plug makes the board, and later adapters share it. Until then the pointer is null,
  // so stored and released may be asked only after a plug.
  if (!theBus.board) theBus.board = std::make_unique<tavrenk::EmulatedBoard>(kBoardBase);
}

STANDIN_EXPORT void tavrenk_standin_unplug_after(long transfers) { TheBus().unplugAfter = transfers; }

STANDIN_EXPORT void tavrenk_standin_record(int on) { TheBus().record = on != 0; }

STANDIN_EXPORT TavrenkStandinCounts tavrenk_standin_counts(void) { return TheBus().counts; }

// The bytes stay the bus's own; the pointer holds only until the next recorded write or a reset.
STANDIN_EXPORT std::size_t tavrenk_standin_written(const std::uint8_t** bytes) {
  *bytes = TheBus().written.data();
  return TheBus().written.size();
}

STANDIN_EXPORT int tavrenk_standin_baudrate(void) { return TheBus().baudrate; }

STANDIN_EXPORT std::size_t tavrenk_standin_stored(const std::uint8_t** bytes) {
  *bytes = TheBus().board->Memory().data();
  return TheBus().board->StoredByteCount();
}

STANDIN_EXPORT int tavrenk_standin_released(void) { return TheBus().board->TargetReleased() ? 1 : 0; }
}
