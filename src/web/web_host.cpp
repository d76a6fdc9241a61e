/*
 * Finds the address of the web service and builds request URLs from it. ConfiguredWebHost reads
 * the environment variable and the stored settings file, and ResolveWebHost picks the first
 * non-blank value, else the built-in default. StoredWebHost parses just enough of the QSettings
 * INI format to find one value, and WebServiceUrl joins a host with a path.
 */
#include "web/web_host.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace vesk {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

// QSettings quotes a value that holds characters special to its INI syntax (such as ';', ',' or
// a leading blank) and escapes '"' and '\' inside the quotes.
std::string UnquoteIniValue(std::string_view value) {
  // A value shorter than two characters, or not wrapped in quotes, is taken as it stands.
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
    return std::string(value);
  }
  value = value.substr(1, value.size() - 2);
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A backslash makes the next character literal, so the quoted text "a\\b" gives a\b; a lone
    // backslash at the very end is kept.
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
    }
    out += value[i];
  }
  return out;
}

}  // namespace

std::string ResolveWebHost(const char* environmentValue, const std::string& storedValue) {
  if (environmentValue != nullptr && !Trim(environmentValue).empty()) {
    // The trimmed value is what gets used, not only what gets tested.
    return std::string(Trim(environmentValue));
  }
  if (!Trim(storedValue).empty()) {
    return std::string(Trim(storedValue));
  }
  return kDefaultWebHost;
}

std::string WebServiceUrl(const std::string& host, const std::string& path) {
  std::string base = host;
  while (!base.empty() && base.back() == '/') {
    base.pop_back();
  }
  if (base.find("://") == std::string::npos) {
    base = "https://" + base;
  }
  if (path.empty() || path.front() != '/') {
    base += '/';
  }
  return base + path;
}

std::filesystem::path StoredSettingsFile() {
#ifdef _WIN32
  return {};
#else
  std::filesystem::path configHome;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // An XDG_CONFIG_HOME that is not absolute is ignored, and ~/.config is used instead.
  if (xdg != nullptr && xdg[0] == '/') {
    configHome = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
      return {};
    }
    configHome = std::filesystem::path(home) / ".config";
  }
  return configHome / "Norquil Devices, Inc" / "VeskBSL.conf";
#endif
}

std::string StoredWebHost(const std::filesystem::path& file) {
  if (file.empty()) {
    return "";
  }
  // A file that cannot be opened yields no lines, so the result is "".
  std::ifstream in(file, std::ios::binary);
  std::string section;
  std::string value;
  for (std::string line; std::getline(in, line);) {
    const std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '#') {
      continue;
    }
    // A section header switches the current section; only key lines under [General] are examined.
    if (text.front() == '[' && text.back() == ']') {
      section = std::string(text.substr(1, text.size() - 2));
      continue;
    }
    const size_t equals = text.find('=');
    if (section != "General" || equals == std::string_view::npos) {
      continue;
    }
    if (Trim(text.substr(0, equals)) == "WebHost") {
      // A later line wins, as it does for QSettings.
      value = UnquoteIniValue(Trim(text.substr(equals + 1)));
    }
  }
  return value;
}

std::string ConfiguredWebHost() {
  return ResolveWebHost(std::getenv(kWebHostVariable), StoredWebHost(StoredSettingsFile()));
}

}  // namespace vesk
