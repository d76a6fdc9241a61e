// The whole device link against a device whose every answer comes from the fuzz input: connect
// (identification, baud rate, boot-loader detection), the service login, saving the settings to a
// file, sending them back, and disconnecting; a reader does the same for the sensor behind it.
// The fake clock makes every time-out free. The backend checks that no value sent to the device
// carries a command terminator.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

#include "support/link_session.h"
#include "support/scripted_backend.h"
#include "support/temp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string file = vesk::fuzz::TempPath("link.settings.txt");
  FuzzedDataProvider script(data, size);
  vesk::fuzz::ScriptedBackend backend(script);
  vesk::Vesk_protocol link(backend);
  vesk::fuzz::RunBackupAndRestore(link, vesk::fuzz::kScriptedPort, file);
  return 0;
}
