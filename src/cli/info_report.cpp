#include "cli/info_report.h"

#include <array>
#include <nlohmann/json.hpp>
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

void AddLine(std::string& out, std::string_view label, std::string_view value) {
  out += "  ";
  out += label;
  out.append(12 - label.size(), ' ');
  out += value;
  out += '\n';
}

std::string PromTypeList(const DataFileInfo& info) {
  std::string list = Join(info.promTypes, ", ", MemoryTypeName);
  // The first, the smallest, is named as such.
  if (!list.empty()) list.insert(MemoryTypeName(info.promTypes.front()).size(), " (the smallest)");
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
    if (info.oversize) AddLine(out, "sends", BytesSentText(info.oversize->bytes, info.format));
    if (!info.hint.empty()) AddLine(out, "hint", Printable(info.hint));
    return;
  }
  AddLine(out, "sends", BytesSentText(info.bytesSent, info.format));
  AddLine(out, "PROM types", PromTypeList(info));
  if (info.on256kBoard != DownloadResult::kSuccess) {
    AddLine(out, "256k board", "fails: " + FailureText(CodeOf(info.on256kBoard), DownloadMessage(info.on256kBoard)));
  }
}

using Json = nlohmann::ordered_json;

Json TextOrNull(std::string_view text) { return text.empty() ? Json() : Json(std::string(text)); }

Json JsonType(std::uint8_t index) { return {{"index", index}, {"label", MemoryTypeName(index)}}; }

Json JsonOutcome(int status, std::string_view message) {
  return {{"loads", status == 0}, {"status", status}, {"message", TextOrNull(message)}};
}

Json NumberOrNull(bool given, std::uint64_t number) { return given ? Json(number) : Json(); }

Json JsonOversize(const std::optional<OversizeFacts>& oversize, std::string_view name) {
  if (!oversize) return nullptr;
  return {{"capacity", kMemoryTypes[oversize->memoryIndex].capacity},
          {"designBytes", oversize->DesignBytes()},
          {"paddingBytes", oversize->paddingBytes},
          {"cut", TextOrNull(oversize->paddingBytes > 0 ? CutCommand(*oversize, name) : "")}};
}

Json JsonObject(const InspectedFile& file) {
  const auto& [name, info] = file;
  Json design = Json::object();
  for (const FactLine& fact : kFactLines) design[std::string(fact.jsonKey)] = TextOrNull(info.design.*fact.field);
  Json types = Json::array();
  for (const std::uint8_t index : info.promTypes) types.push_back(JsonType(index));
  const bool loads = info.Loads();
  const FilePlace& place = info.place;
  Json object = {{"file", name}};
  // "file" holds text: a name that is not UTF-8 has its bytes beside it,
  // so that a script can find the file again.
  if (!IsUtf8(name)) object["fileBytes"] = Base64(name);
  object.update(Json{
      {"format", TextOrNull(FormatLabel(info.format))},
      {"download", JsonOutcome(info.status, info.message)},
      {"design", design},
      {"bytes", loads           ? Json(info.bytesSent)
                : info.oversize ? Json(info.oversize->bytes)
                                : Json()},
      {"promTypes", types},
      {"smallestPromType", loads ? JsonType(info.promTypes.front()) : Json()},
      {"on256kBoard",
       loads ? JsonOutcome(CodeOf(info.on256kBoard),
                           info.on256kBoard == DownloadResult::kSuccess ? "" : DownloadMessage(info.on256kBoard))
             : Json()},
      {"line", NumberOrNull(place.unit == FilePlace::Unit::kLine, place.number)},
      {"byte", NumberOrNull(place.unit == FilePlace::Unit::kByte, place.number)},
      {"record", TextOrNull(place.record)},
      {"oversize", JsonOversize(info.oversize, name)},
      {"hint", TextOrNull(info.hint)},
  });
  return object;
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
  Json list = Json::array();
  for (const InspectedFile& file : files) list.push_back(JsonObject(file));
  // Names and header texts are the files' own bytes: what is not UTF-8
  // becomes U+FFFD (a name keeps its bytes in "fileBytes").
  return JsonWithControlsEscaped(Json{{"files", list}}.dump(2, ' ', false, Json::error_handler_t::replace)) + '\n';
}

}  // namespace tavrenk
