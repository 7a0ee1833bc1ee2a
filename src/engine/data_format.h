#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/text_reader.h"
#include "link/download_result.h"
#include "loaders/design_facts.h"
#include "loaders/transfer.h"

namespace tavrenk {

enum class DataFormat { kMcs, kRbt, kBit, kUnknown };

// One row per data format: how its files are named, loaded, judged whole
// and described. Everything that differs between formats is a column here.
struct DataFormatRow {
  DataFormat format;
  std::string_view extension;  // the last three characters of a name, upper-cased
  std::string_view name;       // as --format takes it
  bool closingByte;            // a download ends with the closing FF byte
  // The format's name for srec_cat, which cuts a file's padding off; empty
  // where it reads no such file.
  std::string_view srecordName;
  // Streams the open file to the board: 0 or the loader's result code.
  DownloadResult (*load)(const TransferTarget& target, TextReader& file, const CheckingHook& onChecking);
  // Whether the file, read from its start, looks whole (see DataFileLooksComplete).
  bool (*looksComplete)(TextReader& file);
  // What the file's header names, read from its start.
  DesignFacts (*designFacts)(TextReader& file);
};

std::span<const DataFormatRow> DataFormats();

// The format's row; none for kUnknown.
const DataFormatRow* FindFormat(DataFormat format);

// The format the name's last three characters give, in any case; no dot
// is needed: MCS, RBT or BIT.
DataFormat FormatOf(std::string_view fileName);
// "mcs", "rbt", "bit": the names --format takes.
std::optional<DataFormat> FormatNamed(std::string_view name);
std::string_view FormatName(DataFormat format);
// "mcs|rbt|bit", for usage texts.
std::string FormatNameList();

bool IsDataFileName(std::string_view name);

// Whether a download of the format ends with the closing FF byte (RBT, .bit).
bool HasClosingByte(DataFormat format);

// The file dialog's filter for the format's files: "*.MCS".
std::string DialogPattern(const DataFormatRow& row);

}  // namespace tavrenk
