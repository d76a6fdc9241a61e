#include <windows.h>

#include "log/file_replace.h"

namespace vesk {

bool RenameOver(const std::string& from, const std::string& to) {
  // rename() refuses an existing target on Windows; MoveFileExA replaces it.
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace vesk
