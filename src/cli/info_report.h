#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/data_file_info.h"

namespace tavrenk {

using InspectedFile = std::pair<std::string, DataFileInfo>;  // the name as given, what was found

// For people: a block of lines per file, a blank line between blocks.
std::string InfoText(const std::vector<InspectedFile>& files);

// The same facts for scripts: {"files": [...]}, one object per file.
std::string InfoJson(const std::vector<InspectedFile>& files);

}  // namespace tavrenk
