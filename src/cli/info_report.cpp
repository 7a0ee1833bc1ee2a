#include "cli/info_report.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "common/memory_type.h"
#include "common/text.h"

namespace tavrenk {

namespace {

struct FactLine {
  std::string_view label;
  std::string_view jsonKey;
  std::string DesignFacts::*field;
};

constexpr std::array kFactLines{
    FactLine{"design", "name", &DesignFacts::designName},
    FactLine{"part", "part", &DesignFacts::part},
    FactLine{"date", "date", &DesignFacts::date},
    FactLine{"time", "time", &DesignFacts::time},
};

std::string FormatLabel(DataFormat format) {
  return format == DataFormat::kUnknown ? std::string() : UpperCased(FormatName(format));
}

// " 1 MBit" without its leading blank.
std::string_view TypeLabel(std::uint8_t index) {
  std::string_view label = kMemoryTypes[index].label;
  while (!label.empty() && label.front() == ' ') label.remove_prefix(1);
  return label;
}

void AddLine(std::string& out, std::string_view label, std::string_view value) {
  out += "  ";
  out += label;
  out.append(12 - label.size(), ' ');
  out += value;
  out += '\n';
}

std::string PromTypeList(const DataFileInfo& info) {
  std::string list;
  for (const std::uint8_t index : info.promTypes) {
    list += list.empty() ? std::string(TypeLabel(index)) + " (the smallest)" : ", " + std::string(TypeLabel(index));
  }
  return list;
}

std::string FailureText(int status, std::string_view message) {
  return std::to_string(status) + " " + Printable(message);
}

void AddBlock(std::string& out, const InspectedFile& file) {
  const auto& [name, info] = file;
  out += Printable(name) + '\n';
  AddLine(out, "format", info.format == DataFormat::kUnknown ? "unknown" : FormatLabel(info.format));
  for (const FactLine& fact : kFactLines) {
    if (!(info.design.*fact.field).empty()) AddLine(out, fact.label, Printable(info.design.*fact.field));
  }
  if (!info.Loads()) {
    AddLine(out, "fails", FailureText(info.status, info.message));
    return;
  }
  const bool closingByte = info.format != DataFormat::kMcs;
  AddLine(out, "sends",
          std::to_string(info.bytesSent) + (info.bytesSent == 1 ? " byte" : " bytes") +
              (closingByte ? ", the closing FF byte included" : ""));
  AddLine(out, "PROM types", PromTypeList(info));
  if (info.on256kBoard != DownloadResult::kSuccess) {
    AddLine(out, "256k board", "fails: " + FailureText(CodeOf(info.on256kBoard), DownloadMessage(info.on256kBoard)));
  }
}

// The well-formed UTF-8 sequences: by lead byte, their length and the
// range of their second byte.
struct Utf8Lead {
  unsigned first, last;
  std::size_t length;
  unsigned low, high;
};

constexpr std::array kUtf8Leads{
    Utf8Lead{0xC2, 0xDF, 2, 0x80, 0xBF}, Utf8Lead{0xE0, 0xE0, 3, 0xA0, 0xBF}, Utf8Lead{0xE1, 0xEC, 3, 0x80, 0xBF},
    Utf8Lead{0xED, 0xED, 3, 0x80, 0x9F}, Utf8Lead{0xEE, 0xEF, 3, 0x80, 0xBF}, Utf8Lead{0xF0, 0xF0, 4, 0x90, 0xBF},
    Utf8Lead{0xF1, 0xF3, 4, 0x80, 0xBF}, Utf8Lead{0xF4, 0xF4, 4, 0x80, 0x8F},
};

// The length of the UTF-8 sequence at text[at], 0 when it is none.
std::size_t Utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (byte(at) < lead.first || byte(at) > lead.last) continue;
    if (byte(at + 1) < lead.low || byte(at + 1) > lead.high) return 0;
    for (std::size_t i = 2; i < lead.length; ++i) {
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return lead.length;
  }
  return 0;
}

// A JSON string; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
        continue;
      }
      out.append(text.substr(i, length));
      i += length;
      continue;
    } else {
      out += static_cast<char>(c);
    }
    ++i;
  }
  return out + '"';
}

std::string JsonOrNull(std::string_view text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonType(std::uint8_t index) {
  return "{\"index\": " + std::to_string(index) + ", \"label\": " + JsonString(TypeLabel(index)) + "}";
}

std::string JsonOutcome(int status, std::string_view message) {
  return "{\"loads\": " + std::string(status == 0 ? "true" : "false") + ", \"status\": " + std::to_string(status) +
         ", \"message\": " + JsonOrNull(message) + "}";
}

std::string JsonObject(const InspectedFile& file) {
  const auto& [name, info] = file;
  std::string design;
  for (const FactLine& fact : kFactLines) {
    design += (design.empty() ? "" : ", ") + JsonString(fact.jsonKey) + ": " + JsonOrNull(info.design.*fact.field);
  }
  std::string types;
  for (const std::uint8_t index : info.promTypes) types += (types.empty() ? "" : ", ") + JsonType(index);
  const bool loads = info.Loads();
  return "    {\"file\": " + JsonString(name) + ",\n     \"format\": " + JsonOrNull(FormatLabel(info.format)) +
         ",\n     \"download\": " + JsonOutcome(info.status, info.message) + ",\n     \"design\": {" + design +
         "},\n     \"bytes\": " + (loads ? std::to_string(info.bytesSent) : "null") + ",\n     \"promTypes\": [" +
         types + "],\n     \"smallestPromType\": " + (loads ? JsonType(info.promTypes.front()) : "null") +
         ",\n     \"on256kBoard\": " +
         (loads ? JsonOutcome(CodeOf(info.on256kBoard),
                              info.on256kBoard == DownloadResult::kSuccess ? "" : DownloadMessage(info.on256kBoard))
                : "null") +
         "}";
}

}  // namespace

std::string InfoText(const std::vector<InspectedFile>& files) {
  std::string out;
  for (const InspectedFile& file : files) {
    if (!out.empty()) out += '\n';
    AddBlock(out, file);
  }
  return out;
}

std::string InfoJson(const std::vector<InspectedFile>& files) {
  std::string out = "{\"files\": [\n";
  for (std::size_t i = 0; i < files.size(); ++i) out += JsonObject(files[i]) + (i + 1 < files.size() ? ",\n" : "\n");
  return out + "]}\n";
}

}  // namespace tavrenk
