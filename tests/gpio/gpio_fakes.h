#pragma once

#include <linux/gpio.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "board/emulated_board.h"
#include "gpio/gpio_system.h"

namespace tavrenk::testing {

// A name into a kernel structure as the kernel puts it there: cut to leave
// room for its NUL, which the zeroed structure already holds.
template <std::size_t N>
void CopyName(char (&to)[N], const std::string& from) {
  from.copy(to, N - 1);
}

inline constexpr std::uint16_t kChipPort = 0x378;

// How a board hangs on the chip in these tests, written out here rather
// than taken from the backend: the output lines with the data-register bit
// each carries, and the line of the board's answer.
struct BoardWire {
  std::uint32_t offset;
  std::uint8_t bit;
};
inline const std::vector<BoardWire> kHeaderWiring = {{17, 0x01}, {27, 0x02}, {22, 0x04}, {23, 0x08}, {24, 0x20}};
inline constexpr std::uint32_t kHeaderAnswer = 25;

// A GPIO chip as the kernel's character device shows it: chip and line
// info, one line request at a time with its directions and initial values,
// and the values set and got through the request. A board wired to it sees
// each set as one write of its data register and answers each get.
class EmulatedChip {
 public:
  struct Line {
    std::string name;
    std::string consumer;
    bool used = false;
    bool output = false;
    bool level = false;
  };
  struct SetCall {
    std::uint64_t bits;
    std::uint64_t mask;
    bool operator==(const SetCall&) const = default;
  };

  EmulatedChip(std::string name, std::string label, std::uint32_t lines)
      : name_(std::move(name)), label_(std::move(label)), lines_(lines) {
    for (std::uint32_t offset = 0; offset < lines; ++offset) line_[offset].name = "GPIO" + std::to_string(offset);
  }

  void Wire(std::shared_ptr<EmulatedBoard> board, std::vector<BoardWire> outputs = kHeaderWiring,
            std::uint32_t answer = kHeaderAnswer) {
    board_ = std::move(board);
    outputs_ = std::move(outputs);
    answer_ = answer;
  }
  void HoldLine(std::uint32_t offset, std::string consumer) {
    line_[offset].used = true;
    line_[offset].consumer = std::move(consumer);
  }

  // An ioctl on a descriptor of the chip; requestFd is the descriptor a
  // granted line request gets.
  int ChipIoctl(unsigned long request, void* argument, int requestFd) {
    switch (request) {
      case GPIO_GET_CHIPINFO_IOCTL: {
        auto* info = static_cast<gpiochip_info*>(argument);
        *info = {};
        CopyName(info->name, name_);
        CopyName(info->label, label_);
        info->lines = lines_;
        return 0;
      }
      case GPIO_V2_GET_LINEINFO_IOCTL: return LineInfo(*static_cast<gpio_v2_line_info*>(argument));
      case GPIO_V2_GET_LINE_IOCTL: return Request(*static_cast<gpio_v2_line_request*>(argument), requestFd);
      default: return ENOTTY;
    }
  }

  // An ioctl on the descriptor of the line request.
  int RequestIoctl(unsigned long request, void* argument) {
    auto& values = *static_cast<gpio_v2_line_values*>(argument);
    if (request == GPIO_V2_LINE_SET_VALUES_IOCTL) return Set(values);
    if (request == GPIO_V2_LINE_GET_VALUES_IOCTL) return Get(values);
    return ENOTTY;
  }

  // The request's descriptor was closed.
  void Release() {
    for (std::uint32_t offset : held_) line_[offset].used = false;
    held_.clear();
    ++releases;
  }

  bool Held() const { return !held_.empty(); }
  const Line& LineAt(std::uint32_t offset) { return line_[offset]; }

  std::vector<gpio_v2_line_request> requests;  // every request made, granted or not
  std::vector<SetCall> sets;                   // every set, in order
  std::vector<std::uint8_t> boardWrites;       // the board's data register after each set
  int gets = 0;
  int releases = 0;
  std::optional<std::size_t> failSetsFrom;  // sets from this index on fail with setError
  int setError = ENODEV;
  int getError = 0;
  std::vector<bool> answers;  // levels of the answer line for the next gets

 private:
  int LineInfo(gpio_v2_line_info& info) {
    if (info.offset >= lines_) return EINVAL;
    const std::uint32_t offset = info.offset;
    const Line& line = line_[offset];
    info = {};
    info.offset = offset;
    CopyName(info.name, line.name);
    CopyName(info.consumer, line.consumer);
    if (line.used) info.flags |= GPIO_V2_LINE_FLAG_USED;
    info.flags |= line.output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
    return 0;
  }

  // The flags a line gets: the config's, or those of the last attribute
  // that names it.
  static std::uint64_t FlagsOf(const gpio_v2_line_config& config, std::size_t index) {
    std::uint64_t flags = config.flags;
    for (std::uint32_t i = 0; i < config.num_attrs; ++i) {
      const auto& attribute = config.attrs[i];
      if (attribute.attr.id == GPIO_V2_LINE_ATTR_ID_FLAGS && (attribute.mask >> index & 1))
        flags = attribute.attr.flags;
    }
    return flags;
  }
  static bool InitialLevel(const gpio_v2_line_config& config, std::size_t index) {
    bool level = false;
    for (std::uint32_t i = 0; i < config.num_attrs; ++i) {
      const auto& attribute = config.attrs[i];
      if (attribute.attr.id == GPIO_V2_LINE_ATTR_ID_OUTPUT_VALUES && (attribute.mask >> index & 1)) {
        level = (attribute.attr.values >> index & 1) != 0;
      }
    }
    return level;
  }

  int Request(gpio_v2_line_request& request, int requestFd) {
    requests.push_back(request);
    if (request.num_lines == 0 || request.num_lines > GPIO_V2_LINES_MAX) return EINVAL;
    if (request.config.num_attrs > GPIO_V2_LINE_NUM_ATTRS_MAX) return EINVAL;
    for (std::uint32_t i = 0; i < request.num_lines; ++i) {
      if (request.offsets[i] >= lines_) return EINVAL;
      const std::uint64_t flags = FlagsOf(request.config, i);
      if ((flags & GPIO_V2_LINE_FLAG_INPUT) && (flags & GPIO_V2_LINE_FLAG_OUTPUT)) return EINVAL;
    }
    for (std::uint32_t i = 0; i < request.num_lines; ++i) {
      if (line_[request.offsets[i]].used) return EBUSY;
    }
    order_.assign(request.offsets, request.offsets + request.num_lines);
    for (std::uint32_t i = 0; i < request.num_lines; ++i) {
      Line& line = line_[order_[i]];
      line.used = true;
      line.consumer = std::string(request.consumer, ::strnlen(request.consumer, sizeof request.consumer));
      line.output = (FlagsOf(request.config, i) & GPIO_V2_LINE_FLAG_OUTPUT) != 0;
      if (line.output) line.level = InitialLevel(request.config, i);
      held_.push_back(order_[i]);
    }
    request.fd = requestFd;
    return 0;
  }

  int Set(const gpio_v2_line_values& values) {
    sets.push_back({values.bits, values.mask});
    if (failSetsFrom && sets.size() > *failSetsFrom) return setError;
    if (values.mask == 0) return EINVAL;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if ((values.mask >> i & 1) && !line_[order_[i]].output) return EPERM;
    }
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (values.mask >> i & 1) line_[order_[i]].level = (values.bits >> i & 1) != 0;
    }
    std::uint8_t data = 0;
    for (const BoardWire& wire : outputs_) data |= line_[wire.offset].level ? wire.bit : 0;
    boardWrites.push_back(data);
    if (board_) board_->Out(kChipPort, data);
    return 0;
  }

  int Get(gpio_v2_line_values& values) {
    ++gets;
    if (getError != 0) return getError;
    // Queued levels first; an unwired input floats high, as the board's
    // idle answer does.
    if (!answers.empty()) {
      line_[answer_].level = answers.front();
      answers.erase(answers.begin());
    } else {
      line_[answer_].level = board_ ? (board_->In(kChipPort + 1) & 0x20) != 0 : true;
    }
    values.bits = 0;
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if ((values.mask >> i & 1) && line_[order_[i]].level) values.bits |= std::uint64_t{1} << i;
    }
    return 0;
  }

  std::string name_;
  std::string label_;
  std::uint32_t lines_;
  std::map<std::uint32_t, Line> line_;
  std::vector<std::uint32_t> order_;  // the offsets of the granted request
  std::vector<std::uint32_t> held_;
  std::shared_ptr<EmulatedBoard> board_;
  std::vector<BoardWire> outputs_;
  std::uint32_t answer_ = kHeaderAnswer;
};

// The kernel below the GpioSystem seam: chips at paths of a device folder
// that is never on disk, and every call recorded.
class FakeGpioKernel final : public GpioSystem {
 public:
  static constexpr const char* kRoot = "/fake/dev";

  EmulatedChip& AddChip(const std::string& name, const std::string& label, std::uint32_t lines) {
    chips_[std::string(kRoot) + "/" + name] = std::make_unique<EmulatedChip>(name, label, lines);
    return *chips_[std::string(kRoot) + "/" + name];
  }
  EmulatedChip& Chip(const std::string& name) { return *chips_.at(std::string(kRoot) + "/" + name); }

  // A chip's node, or one an open error is set for, is a GPIO chip's;
  // nothing else is there, unless the test puts a node there.
  DeviceNode NodeAt(const std::string& path) override {
    if (const auto node = nodes.find(path); node != nodes.end()) return node->second;
    if (chips_.contains(path) || openErrors.contains(path)) return kChipNode;
    return {DeviceNode::Kind::kMissing, ENOENT};
  }
  DeviceNode NodeOf(int fd) override { return chipFds_.contains(fd) ? openedNode.value_or(kChipNode) : DeviceNode{}; }

  int Open(const std::string& path, int& fd) override {
    opened.push_back(path);
    if (const auto error = openErrors.find(path); error != openErrors.end()) return error->second;
    const auto chip = chips_.find(path);
    if (chip == chips_.end()) return ENOENT;
    fd = nextFd_++;
    chipFds_[fd] = chip->second.get();
    return 0;
  }

  int Ioctl(int fd, unsigned long request, void* argument) override {
    if (const auto chip = chipFds_.find(fd); chip != chipFds_.end()) {
      const int requestFd = nextFd_++;
      const int error = chip->second->ChipIoctl(request, argument, requestFd);
      if (error == 0 && request == GPIO_V2_GET_LINE_IOCTL) requestFds_[requestFd] = chip->second;
      return error;
    }
    if (const auto line = requestFds_.find(fd); line != requestFds_.end()) {
      return line->second->RequestIoctl(request, argument);
    }
    return EBADF;
  }

  void Close(int fd) override {
    if (const auto line = requestFds_.find(fd); line != requestFds_.end()) {
      line->second->Release();
      requestFds_.erase(line);
    }
    chipFds_.erase(fd);
  }

  std::optional<std::vector<std::string>> ListFolder(const std::string& path) override {
    if (path != kRoot) return std::nullopt;
    std::vector<std::string> names = otherNodes;
    for (const auto& [chipPath, chip] : chips_) names.push_back(chipPath.substr(path.size() + 1));
    return names;
  }
  std::optional<FileGroup> GroupOf(const std::string&) override { return group; }

  // Descriptors not closed yet.
  std::size_t OpenDescriptors() const { return chipFds_.size() + requestFds_.size(); }

  static inline const DeviceNode kChipNode{DeviceNode::Kind::kCharacterDevice, 0, 254, 0, "gpio"};

  std::map<std::string, DeviceNode> nodes;  // path -> what is there instead of a chip
  std::optional<DeviceNode> openedNode;     // what an opened chip's descriptor is, when another
  std::map<std::string, int> openErrors;    // path -> errno of its open
  std::optional<FileGroup> group = FileGroup{997, "gpio"};
  std::vector<std::string> otherNodes{"null", "gpiomem", "gpiochip", "gpiochipX"};  // in the folder, no chips
  std::vector<std::string> opened;

 private:
  std::map<std::string, std::unique_ptr<EmulatedChip>> chips_;
  std::map<int, EmulatedChip*> chipFds_;
  std::map<int, EmulatedChip*> requestFds_;
  int nextFd_ = 10;
};

}  // namespace tavrenk::testing
