/*
 * Turns a connected device's DeviceInfo into what `info` prints: the identity block and the
 * settings that were read, either as JSON or as aligned text lines. The settings side is driven by
 * a single static table of entries. Each entry pairs a settings-file key and its setting:: bit
 * with two formatters built from one field accessor, one for JSON and one for text. SettingsJson
 * and SettingsText walk that table in order and emit only the entries whose bit is in the caller's
 * `read` mask. They replace a set APN password or authentication key with kHiddenSecret unless
 * secrets are asked for.
 */
#include "cli/commands/info_report.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

#include "device/record/protocol_device_type.h"
#include "text/c_numbers.h"

namespace vesk::cli {
namespace {

using nlohmann::json;

// The uint8_t loop variable makes each value a JSON number, never a character; an empty container
// gives [].
json Array(const Ports& values) {
  json array = json::array();
  for (uint8_t v : values) {
    array.push_back(v);
  }
  return array;
}

// Formats exactly values[0] to values[4], separated by single spaces, e.g. {1, 0, 2, 0, 0} gives
// "1 0 2 0 0"; this is how the five-slot settings appear in text.
std::string Five(const Ports& values) {
  char text[32];
  std::snprintf(text, sizeof text, "%u %u %u %u %u", values[0], values[1], values[2], values[3],
                values[4]);
  return text;
}

// Only the text side of latitude and longitude goes through here; the JSON side keeps the raw
// double.
std::string Degrees(double value) {
  return FormatFixed(value, 5, true);
}

// One setting: its settings-file key, its bit, and its value for JSON and for people.
struct Entry {
  // Used as the JSON key and, padded, as the text label.
  const char* key;
  // Tested against the `read` mask; IsSecret also goes by this bit, not by the key.
  uint32_t bit;
  std::function<json(const DeviceInfo&)> value;
  // Besides the text output, its emptiness decides whether a secret is set and so gets masked, in
  // both JSON and text.
  std::function<std::string(const DeviceInfo&)> text;
};

// Each builder captures one plain field accessor by value in both lambdas, so the JSON and text
// forms of an entry always come from the same field; the string_view is copied into a std::string
// before it leaves.
Entry Text(const char* key, uint32_t bit, std::string_view (*field)(const DeviceInfo&)) {
  return {key, bit, [field](const DeviceInfo& i) { return json(std::string(field(i))); },
          [field](const DeviceInfo& i) { return std::string(field(i)); }};
}

// Callers widen each field to int64_t, so JSON gets an integer and text gets std::to_string of the
// same value.
Entry Number(const char* key, uint32_t bit, int64_t (*field)(const DeviceInfo&)) {
  return {key, bit, [field](const DeviceInfo& i) { return json(field(i)); },
          [field](const DeviceInfo& i) { return std::to_string(field(i)); }};
}

Entry List(const char* key, uint32_t bit, const Ports& (*field)(const DeviceInfo&)) {
  return {key, bit, [field](const DeviceInfo& i) { return Array(field(i)); },
          [field](const DeviceInfo& i) { return Five(field(i)); }};
}

Entry Position(const char* key, uint32_t bit, double (*field)(const DeviceInfo&)) {
  return {key, bit, [field](const DeviceInfo& i) { return json(field(i)); },
          [field](const DeviceInfo& i) { return Degrees(field(i)); }};
}

// In the settings file's order.
const std::vector<Entry>& Entries() {
  // Built once, on the first call, and shared by both reports. The table order is the output
  // order. The two ADC15 entries share kAdc15, so reading that bit prints both the slopes and the
  // offsets line; the same holds for kAdc30.
  static const std::vector<Entry> entries = {
      Text("deviceid", setting::kDeviceId, [](const DeviceInfo& i) { return TextOf(i.deviceid); }),
      Text("name", setting::kName, [](const DeviceInfo& i) { return TextOf(i.name); }),
      Text("sn", setting::kSerialNumber, [](const DeviceInfo& i) { return TextOf(i.sn); }),
      Number("trait", setting::kTrait, [](const DeviceInfo& i) { return int64_t{i.trait}; }),
      Number("wake", setting::kWake, [](const DeviceInfo& i) { return int64_t{i.wake}; }),
      Number("padc", setting::kPadc, [](const DeviceInfo& i) { return int64_t{i.padc}; }),
      List("ports", setting::kPorts, [](const DeviceInfo& i) -> const Ports& { return i.ports; }),
      List("depth", setting::kDepth, [](const DeviceInfo& i) -> const Ports& { return i.depth; }),
      List("ADC15 slopes", setting::kAdc15,
           [](const DeviceInfo& i) -> const Ports& { return i.adc15Slopes; }),
      List("ADC15 offsets", setting::kAdc15,
           [](const DeviceInfo& i) -> const Ports& { return i.adc15Offsets; }),
      List("ADC30 slopes", setting::kAdc30,
           [](const DeviceInfo& i) -> const Ports& { return i.adc30Slopes; }),
      List("ADC30 offsets", setting::kAdc30,
           [](const DeviceInfo& i) -> const Ports& { return i.adc30Offsets; }),
      Number("rmode", setting::kRmode, [](const DeviceInfo& i) { return int64_t{i.rmode}; }),
      Number("rch", setting::kRch, [](const DeviceInfo& i) { return int64_t{i.rch}; }),
      Number("rsch", setting::kRsch, [](const DeviceInfo& i) { return int64_t{i.rsch}; }),
      // The radio's version is no setting the file keeps, but it was read and people ask for it.
      Text("rver", setting::kRver, [](const DeviceInfo& i) { return TextOf(i.rver); }),
      Number("data", setting::kDataParameter, [](const DeviceInfo& i) { return int64_t{i.data}; }),
      Text("site", setting::kSite, [](const DeviceInfo& i) { return TextOf(i.site); }),
      Position("lat", setting::kLatitude, [](const DeviceInfo& i) { return i.lat; }),
      Position("lon", setting::kLongitude, [](const DeviceInfo& i) { return i.lon; }),
      Number("timezone", setting::kTimeZone,
             [](const DeviceInfo& i) { return int64_t{i.timezone}; }),
      Number("report", setting::kReport, [](const DeviceInfo& i) { return int64_t{i.report}; }),
      Text("apn", setting::kApn, [](const DeviceInfo& i) { return TextOf(i.apn); }),
      Text("user", setting::kApnUser, [](const DeviceInfo& i) { return TextOf(i.user); }),
      Text("passwd", setting::kApnPassword, [](const DeviceInfo& i) { return TextOf(i.passwd); }),
      Text("host", setting::kHost, [](const DeviceInfo& i) { return TextOf(i.host); }),
      Text("authkey", setting::kAuthKey, [](const DeviceInfo& i) { return TextOf(i.authkey); }),
      Number("ipport", setting::kIpPort, [](const DeviceInfo& i) { return int64_t{i.ipport}; }),
      Text("VeskBuild", setting::kBuild, [](const DeviceInfo& i) { return TextOf(i.VeskBuild); }),
  };
  // Returns a reference to the static table, so the entries are never copied per call.
  return entries;
}

// Settings a bystander must not read off a screen or a pasted report.
bool IsSecret(const Entry& entry) {
  // Only the passwd and authkey entries carry these bits in the table, so those two are the only
  // settings that can be masked.
  return entry.bit == setting::kApnPassword || entry.bit == setting::kAuthKey;
}

std::string TypeName(const DeviceInfo& info) {
  // An old-firmware Rva is recognised by its refusal alone and never gets a name from an answer.
  const std::string_view name = TextOf(info.typeName);
  // A typeName read from an answer wins; when it is empty, the name comes from the numeric type
  // code.
  return name.empty() ? ProtocolDeviceTypeName(info.typeCode) : std::string(name);
}

// Upper-case hexadecimal with a 0x prefix, e.g. 26 gives "0x1A"; "0x" plus eight digits and the
// terminator fit in 16 bytes.
std::string HexMask(uint32_t mask) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", mask);
  return text;
}

}  // namespace

// The mask is given twice: as a number and as the list of names CapabilityNames derives from it.
json IdentityJson(const DeviceInfo& info) {
  return {{"type", TypeName(info)},
          {"typeCode", info.typeCode},
          {"versionText", std::string(TextOf(info.versionText))},
          {"version", info.version},
          {"name", std::string(TextOf(info.name))},
          {"serialNumber", std::string(TextOf(info.sn))},
          {"supportedMask", info.supportedMask},
          {"capabilities", CapabilityNames(info.supportedMask)}};
}

// Unread settings are left out rather than written as empty or zero, so a key's presence means its
// bit was in `read`.
json SettingsJson(const DeviceInfo& info, uint32_t read, bool showSecrets) {
  json settings = json::object();
  for (const Entry& entry : Entries()) {
    if ((read & entry.bit) != 0) {
      // An unset secret (empty text) is shown as it is, so the output still tells "not set" apart
      // from "set but hidden".
      const bool hide = !showSecrets && IsSecret(entry) && !entry.text(info).empty();
      settings[entry.key] = hide ? json(kHiddenSecret) : entry.value(info);
    }
  }
  return settings;
}

// The labels are padded to the same width so the values line up in one column.
std::string IdentityText(const DeviceInfo& info) {
  std::ostringstream out;
  out << "Device:        " << TypeName(info) << " (type " << int(info.typeCode) << ")\n";
  out << "Name:          " << TextOf(info.name) << "\n";
  out << "Serial number: " << TextOf(info.sn) << "\n";
  out << "Version:       " << TextOf(info.versionText) << " (" << info.version << ")\n";
  out << "Capabilities:  " << HexMask(info.supportedMask);
  const std::vector<std::string> names = CapabilityNames(info.supportedMask);
  // Names follow the hex mask after ": " and are separated by ", ", e.g. "0x5: A, B"; when there
  // are no names, the line ends at the mask.
  for (size_t i = 0; i < names.size(); ++i) {
    out << (i == 0 ? ": " : ", ") << names[i];
  }
  out << "\n";
  return out.str();
}

// Gives one line per read entry, in table order; with nothing read, the result is an empty string.
std::string SettingsText(const DeviceInfo& info, uint32_t read, bool showSecrets) {
  std::ostringstream out;
  for (const Entry& entry : Entries()) {
    if ((read & entry.bit) != 0) {
      char key[20];
      // Left-justifies the key in 15 columns, e.g. "  wake           " followed by the value; a
      // longer key pushes its value right instead of being cut.
      std::snprintf(key, sizeof key, "%-15s", entry.key);
      const std::string value = entry.text(info);
      const bool hide = !showSecrets && IsSecret(entry) && !value.empty();
      out << "  " << key << (hide ? std::string(kHiddenSecret) : value) << "\n";
    }
  }
  return out.str();
}

}  // namespace vesk::cli
