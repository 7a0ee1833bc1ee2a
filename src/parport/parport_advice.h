#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/device_access.h"
#include "common/text.h"
#include "parport/parport_system.h"

namespace tavrenk {

// The steps that make a port usable, worded once for the messages of a
// failed download and for the port list.

inline constexpr std::string_view kUsualGroup = "lp";

// "sudo modprobe ppdev", quoted.
std::string LoadPpdevCommand();

// How to get the permission to open a device of this group (empty: not
// known), as a step starting in lower case: "join its group lp with ...".
std::string PermissionStep(const std::optional<FileGroup>& group);

// How to free a port that these drivers hold (names as the kernel lists
// them under devices/), as a step starting in lower case.
std::string FreePortStep(const std::vector<std::string>& holders, const std::string& device);

// What to do when the system lists no parallel port at all.
std::string NoPortsStep();

// "/dev/parportN is missing: the ppdev module is not loaded".
std::string MissingPpdevProblem(const std::string& device);

}  // namespace tavrenk
