// Never lose a file silently: the check every subcommand runs before it writes a file the user
// named (a dump, a settings backup, ...).
#pragma once

#include <string>
#include <vector>

namespace vesk::cli {

// "" when `out` may be written; otherwise why not, for the user:
//  - `out` is one of `inputs` (the same file under any name): refused even with `force`, since
//    the input would be gone before it was read;
//  - `out` is a folder;
//  - `out` exists and `force` is false ("... exists; give --force to replace it").
std::string OverwriteProblem(const std::string& out, const std::vector<std::string>& inputs,
                             bool force);

}  // namespace vesk::cli
