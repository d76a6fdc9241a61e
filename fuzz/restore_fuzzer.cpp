// "restore" from a settings file a person may have edited, to a scripted device. The input is the
// file (its first entry) and then the device's answers; the backend checks that no value from the
// file reaches the device with a command terminator inside it.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "support/link_session.h"
#include "support/scripted_backend.h"
#include "support/temp_file.h"

// The largest settings file worth trying; real ones are a few kilobytes.
constexpr size_t kMaxFileBytes = 16 * 1024;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = vesk::fuzz::TempPath("restore.settings.txt");
  FuzzedDataProvider script(data, size);
  vesk::fuzz::WriteWholeFile(file, script.ConsumeRandomLengthString(kMaxFileBytes));
  vesk::fuzz::ScriptedBackend backend(script);
  vesk::Vesk_protocol link(backend);
  vesk::fuzz::RunRestoreFromFile(link, vesk::fuzz::kScriptedPort, file);
  return 0;
}
