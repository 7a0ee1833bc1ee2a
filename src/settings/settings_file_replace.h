#pragma once

#include <string>
#include <string_view>

namespace tavrenk {

// Puts content into the file at path so that the file is, at every moment,
// either the old one whole or the new one whole: a new file beside it,
// flushed to the disk, renamed over it. A symbolic link is followed, and an
// existing file keeps its permission bits (and owner where allowed); one the
// user may not write (by its mode, for root too), a name that is there but
// no regular file (a device, a pipe, a directory, through a link or not) and
// a loop of links are refused. On failure the old file is untouched, no
// new file is left behind, and error holds the system's reason.
bool ReplaceFile(const std::string& path, std::string_view content, std::string& error);

}  // namespace tavrenk
