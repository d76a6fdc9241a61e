/*
 * Decides whether a user-named output path may be written, checking in turn for a folder, a
 * missing file, an input under another name, then force.
 */
#include "cli/output_file_guard.h"

#include <filesystem>
#include <system_error>

namespace vesk::cli {

namespace fs = std::filesystem;

std::string OverwriteProblem(const std::string& out, const std::vector<std::string>& inputs,
                             bool force) {
  std::error_code error;
  const fs::file_status status = fs::status(out, error);
  if (fs::is_directory(status)) {
    return out + " is a folder, not a file";
  }
  if (!fs::exists(status)) {
    return {};
  }
  for (const std::string& input : inputs) {
    // With the error code, a failed comparison counts as different files instead of throwing.
    if (!input.empty() && fs::equivalent(out, input, error)) {
      return out + " is the file being read; write to another file";
    }
  }
  if (!force) {
    return out + " exists; give --force to replace it";
  }
  return {};
}

}  // namespace vesk::cli
