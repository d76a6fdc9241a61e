// Where the maker's web service lives, and how a request address is made from it.
//
// The host comes, in this order, from the VESKBSL_WEB_HOST environment variable, from the
// "WebHost" value of the program's stored settings, or from kDefaultWebHost. A host without a
// scheme is reached over HTTPS with certificate checks; plain HTTP is used only when the
// configured address itself starts with "http://" (a local test server, a lab proxy).
#pragma once

#include <filesystem>
#include <string>

namespace vesk {

inline constexpr char kDefaultWebHost[] = "https://www.norquil.example";
inline constexpr char kWebHostVariable[] = "VESKBSL_WEB_HOST";

// The host to use: the environment's value when set and not blank, else the stored one when not
// blank, else the default. `environmentValue` may be null.
std::string ResolveWebHost(const char* environmentValue, const std::string& storedValue);

// The full address of `path` ("/versionfinder/...") on `host`. A host without "scheme://" gets
// "https://"; trailing slashes of the host are dropped so that the path's own slash counts.
std::string WebServiceUrl(const std::string& host, const std::string& path);

// The desktop program keeps its settings with QSettings("Norquil Devices, Inc", "VeskBSL"). On
// Linux and the other XDG systems that is an INI file, $XDG_CONFIG_HOME (default ~/.config) +
// "/Norquil Devices, Inc/VeskBSL.conf", whose [General] section holds "WebHost". On Windows the
// settings live in the registry, which this Qt-free code does not read: the path is empty there.
std::filesystem::path StoredSettingsFile();

// The "WebHost" value of the [General] section of the INI file `file` ("" when the file or the
// value is missing). Reads the value as QSettings writes it: an optional pair of double quotes
// around it, and backslash escapes inside quotes.
std::string StoredWebHost(const std::filesystem::path& file);

// What a program without Qt uses: the environment, the stored settings, the default.
std::string ConfiguredWebHost();

}  // namespace vesk
