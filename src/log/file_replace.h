// Replacing a file by another in one step, so that no moment exists without either.
#pragma once

#include <string>

namespace vesk {

// Renames `from` to `to`, replacing `to` when it exists. True on success.
bool RenameOver(const std::string& from, const std::string& to);

}  // namespace vesk
