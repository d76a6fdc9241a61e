// What a firmware file's name does not tell: the image takes its name, device type and version
// from the file name, so a name without a version, or one too long to keep whole, is worth a
// warning before the image is shown or written.
#pragma once

#include <string>
#include <vector>

#include "bsl/firmware_image.h"

namespace vesk::cli {

// One sentence per problem with the name of the file at `path` that `image` was loaded from.
std::vector<std::string> FirmwareFileWarnings(const std::string& path, const FirmwareImage& image);

// The system's own words for a file operation's negative result (a negated C run-time error
// number, as reading and writing image files return), e.g. "No such file or directory"; "" for
// the image results (-60, -100, -101) and for anything else.
std::string FileErrorReason(int32_t result);

}  // namespace vesk::cli
