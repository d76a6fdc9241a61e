#include <cstdio>

#include "log/file_replace.h"

namespace vesk {

bool RenameOver(const std::string& from, const std::string& to) {
  // rename() replaces the target atomically.
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace vesk
