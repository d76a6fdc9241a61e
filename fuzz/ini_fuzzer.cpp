// The desktop program's stored settings (an INI file QSettings wrote, or a person edited), read
// for the web host without Qt.
#include <cstdint>
#include <string_view>

#include "support/temp_file.h"
#include "web/web_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = vesk::fuzz::TempPath("VeskBSL.conf");
  vesk::fuzz::WriteWholeFile(file, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string host = vesk::StoredWebHost(file);
  vesk::WebServiceUrl(vesk::ResolveWebHost(nullptr, host), "/versionfinder/VeskBSL.txt");
  return 0;
}
