#include "parport/parport_advice.h"

#include <algorithm>

namespace tavrenk {

namespace {

constexpr std::string_view kPrinterDriver = "lp";
constexpr std::string_view kPpdevPrefix = "ppdev";

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The module behind a device name: "lp" for lp0, "plip" for plip1.
std::string ModuleOf(std::string_view holder) {
  while (!holder.empty() && holder.back() >= '0' && holder.back() <= '9') holder.remove_suffix(1);
  return std::string(holder);
}

}  // namespace

std::string LoadPpdevCommand() { return Quoted("sudo modprobe ppdev"); }

std::string NoPortsStep() {
  return "if the computer has one, enable it in the firmware setup and load its driver with " +
         Quoted("sudo modprobe parport_pc");
}

std::string PermissionStep(const std::optional<FileGroup>& group) { return PermissionStep(group, kUsualGroup); }

std::string FreePortStep(const std::vector<std::string>& holders, const std::string& device) {
  const auto program = std::find_if(holders.begin(), holders.end(),
                                    [](const std::string& holder) { return StartsWith(holder, kPpdevPrefix); });
  if (program != holders.end()) {
    return "stop the program that has " + device + " open (" + Quoted("fuser -v " + device) + " names it)";
  }
  std::vector<std::string> modules;
  for (const std::string& holder : holders) {
    std::string module = ModuleOf(holder);
    if (std::find(modules.begin(), modules.end(), module) == modules.end()) modules.push_back(std::move(module));
  }
  std::string command = "sudo rmmod";
  for (const std::string& module : modules) command += " " + module;
  const bool printer = modules == std::vector<std::string>{std::string(kPrinterDriver)};
  return std::string(printer ? "unload the printer driver" : "unload its driver") + " with " + Quoted(command);
}

std::string MissingPpdevProblem(const std::string& device) {
  return device + " is missing: the ppdev module is not loaded";
}

}  // namespace tavrenk
