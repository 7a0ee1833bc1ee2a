#pragma once

#include <functional>
#include <string>

#include "common/text_reader.h"

namespace tavrenk {

// Whether a data file looks whole, so that a load on change never sends
// one that a tool is still writing: an MCS file ends with its end record;
// an RBT file whose header gives "Bits:" holds at least that many bits; a
// .bit file holds its whole header and the bitstream length it gives.
// Other files, RBT files without the line, and MCS files with a record no
// further writing can mend count as whole. A file that cannot be read
// counts as whole: the download then tells why.
// stop, when given, is asked now and then: true ends the look early (the
// answer then means nothing).
bool DataFileLooksComplete(const std::string& path, const std::function<bool()>& stop = {});

// Each format's own look at an open file from its start (the formats
// table's column).
bool McsLooksComplete(TextReader& file);
bool RbtLooksComplete(TextReader& file);
bool BitLooksComplete(TextReader& file);

}  // namespace tavrenk
