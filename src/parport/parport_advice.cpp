#include "parport/parport_advice.h"

#include <algorithm>
#include <cerrno>

namespace tavrenk {

namespace {

constexpr std::string_view kPrinterDriver = "lp";
constexpr std::string_view kPpdevPrefix = "ppdev";

std::string JoinCommand(const std::string& group) { return Quoted("sudo usermod -aG " + group + " $USER"); }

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

bool IsRootGroup(const std::optional<FileGroup>& group) { return group && group->id == 0; }

std::string GroupName(const FileGroup& group) { return group.name.empty() ? std::to_string(group.id) : group.name; }

std::string PermissionStep(const std::optional<FileGroup>& group) {
  const std::string usual(kUsualGroup);
  if (!group) {
    return "join the group that owns it, usually " + usual + " (" + JoinCommand(usual) + "), then log out and in again";
  }
  if (IsRootGroup(group)) {
    // Joining root's group would hand out far more than the port.
    return "have its group set to " + usual + " (by a udev rule), then join that group with " + JoinCommand(usual);
  }
  const std::string name = GroupName(*group);
  return "join its group " + name + " with " + JoinCommand(name) + ", then log out and in again";
}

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

std::string Sentence(std::string step) {
  if (!step.empty() && step.front() >= 'a' && step.front() <= 'z') step.front() = static_cast<char>(step.front() - 32);
  return step;
}

bool IsMissingDevice(int error) { return error == ENOENT || error == ENODEV || error == ENXIO; }
bool IsRefused(int error) { return error == EACCES || error == EPERM; }

std::string MissingPpdevProblem(const std::string& device) {
  return device + " is missing: the ppdev module is not loaded";
}

}  // namespace tavrenk
