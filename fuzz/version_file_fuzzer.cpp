// The version file the maker's web service answers a version check with, as any server or proxy
// may return it: the version and the link must come out as a version and an http(s) address, or
// the body is refused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "web/version_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const vesk::VersionCheck check = vesk::ParseVersionFile(body);
  if (check.code == 1 && !vesk::IsWebLink(check.link)) {
    std::fprintf(stderr, "property: a version file gave the link \"%s\"\n", check.link.c_str());
    std::abort();
  }
  vesk::VersionCheckMessage(check, 100, false, "VeskBSL");
  return 0;
}
