/*
 * Holds the table that ties each data format to its names, loader, completeness check and header
 * reader. The other functions are lookups in it, by format, by extension or by option name, so a
 * format is added as one more row. Callers reach the loaders through the function pointers of the
 * row they found.
 */
#include "engine/data_format.h"

#include <array>

#include "common/text.h"
#include "engine/complete_file.h"
#include "loaders/bit_loader.h"
#include "loaders/mcs_loader.h"
#include "loaders/rbt_loader.h"

namespace tavrenk {

namespace {

DesignFacts NoDesignFacts(TextReader&) { return {}; }

DesignFacts RbtDesignFacts(TextReader& file) { return ReadRbtHeader(file).design; }

DesignFacts BitDesignFacts(TextReader& file) {
  file.ReadAsBinary();
  BitHeader header;
  ReadBitHeader(file, header);
  return header.design;
}

// The row order is also the order of the names in FormatNameList. Extensions must stand in upper
// case and names in lower case, as the lookups compare them exactly.
constexpr std::array kDataFormats{
    DataFormatRow{DataFormat::kMcs, "MCS", "mcs", false, "intel", McsTransfer, McsLooksComplete, NoDesignFacts},
    DataFormatRow{DataFormat::kRbt, "RBT", "rbt", true, "", RbtTransfer, RbtLooksComplete, RbtDesignFacts},
    DataFormatRow{DataFormat::kBit, "BIT", "bit", true, "", BitTransfer, BitLooksComplete, BitDesignFacts},
};

}  // namespace

std::span<const DataFormatRow> DataFormats() { return kDataFormats; }

const DataFormatRow* FindFormat(DataFormat format) {
  for (const DataFormatRow& row : kDataFormats) {
    if (row.format == format) return &row;
  }
  // kUnknown has no row, so callers test for null before using the result.
  return nullptr;
}

DataFormat FormatOf(std::string_view fileName) {
  const std::string key = ExtensionKey(fileName);
  for (const DataFormatRow& row : kDataFormats) {
    if (row.extension == key) return row.format;
  }
  return DataFormat::kUnknown;
}

std::optional<DataFormat> FormatNamed(std::string_view name) {
  for (const DataFormatRow& row : kDataFormats) {
    // An exact comparison: "mcs" is found, "MCS" is not.
    if (row.name == name) return row.format;
  }
  return std::nullopt;
}

std::string_view FormatName(DataFormat format) {
  const DataFormatRow* row = FindFormat(format);
  return row ? row->name : "";
}

std::string FormatNameList() { return Join(kDataFormats, "|", &DataFormatRow::name); }

bool IsDataFileName(std::string_view name) { return FormatOf(name) != DataFormat::kUnknown; }

bool HasClosingByte(DataFormat format) {
  const DataFormatRow* row = FindFormat(format);
  // An unknown format counts as having no closing byte.
  return row && row->closingByte;
}

std::string DialogPattern(const DataFormatRow& row) { return "*." + std::string(row.extension); }

}  // namespace tavrenk
