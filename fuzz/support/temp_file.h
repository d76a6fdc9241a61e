// A file in the temporary folder holding the fuzz input, for the readers that take a path. One
// per process: libFuzzer runs the inputs one after another.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace vesk::fuzz {

inline std::string TempPath(std::string_view name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/veskbsl-fuzz-" +
         std::to_string(static_cast<long>(getpid())) + "-" + std::string(name);
}

inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::abort();
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

}  // namespace vesk::fuzz
