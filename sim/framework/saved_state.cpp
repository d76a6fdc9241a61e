/*
 * Writes and reads named values as text: a header line, then a name=value line for each pair, with
 * backslash, '=', control and non-ASCII bytes written as \xHH. Reading stops at the end of the
 * text or at an empty line, whose following text is handed back in rest. Text with another header,
 * a line without '=', or a bad escape is refused as a whole.
 */
#include "framework/saved_state.h"

#include "text/hex_digits.h"

namespace vesk::sim {
namespace {

void AppendEscaped(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Escaping '=' means the first '=' on a line always splits the name from the value.
    if (c == '\\' || c == '=' || byte < 0x20 || byte > 0x7E) {
      out += "\\x";
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    } else {
      out += c;
    }
  }
}

// Example: "a\x3Db" gives "a=b", while a bare '=' in a part is refused.
std::optional<std::string> Unescaped(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=') {
      return std::nullopt;
    }
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash needs three more characters: 'x' and two hex digits.
    if (i + 3 >= text.size()) {
      return std::nullopt;
    }
    const int high = HexValue(text[i + 2]);
    const int low = HexValue(text[i + 3]);
    if (text[i + 1] != 'x' || high < 0 || low < 0) {
      return std::nullopt;
    }
    out += static_cast<char>(high * 16 + low);
    i += 3;
  }
  return out;
}

}  // namespace

std::string WriteSavedValues(std::string_view header, const SavedValues& values) {
  std::string text(header);
  text += '\n';
  for (const auto& [name, value] : values) {
    AppendEscaped(text, name);
    text += '=';
    AppendEscaped(text, value);
    text += '\n';
  }
  return text;
}

std::optional<SavedText> ReadSavedValues(std::string_view header, std::string_view text) {
  // The header must be followed by a newline, so text that is exactly the header is refused.
  if (!text.starts_with(header) || text.substr(header.size(), 1) != "\n") {
    return std::nullopt;
  }
  text.remove_prefix(header.size() + 1);
  SavedText saved;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // An empty line ends the values; what follows is kept unread in rest.
    if (line.empty()) {
      saved.rest = text;
      return saved;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return std::nullopt;
    }
    std::optional<std::string> name = Unescaped(line.substr(0, equals));
    std::optional<std::string> value = Unescaped(line.substr(equals + 1));
    if (!name || !value) {
      return std::nullopt;
    }
    saved.values.emplace_back(std::move(*name), std::move(*value));
  }
  return saved;
}

}  // namespace vesk::sim
