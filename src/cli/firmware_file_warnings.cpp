/*
 * Warns about firmware images whose file names lose information, and turns a negative
 * file-operation result into the system's own error text.
 */
#include "cli/firmware_file_warnings.h"

#include <cstring>

#include "bsl/image_names.h"

namespace vesk::cli {

std::vector<std::string> FirmwareFileWarnings(const std::string& path, const FirmwareImage& image) {
  std::vector<std::string> warnings;
  const std::string fileName(FileNameOf(path));
  // A name longer than kImageNameSize - 1 characters is reported together with the shortened name
  // the image actually holds.
  if (fileName.size() > kImageNameSize - 1) {
    warnings.push_back(
        "the file name \"" + fileName + "\" is longer than " + std::to_string(kImageNameSize - 1) +
        " characters; the image's name is cut to \"" + std::string(ImageName(image)) + "\"");
  }
  if (image.imageVersion == 0) {
    warnings.push_back("the file name \"" + fileName +
                       "\" carries no version (as in \"RVAN 3.26.txt\"); the image's version is 0");
  }
  return warnings;
}

std::string FileErrorReason(int32_t result) {
  // Image results and values below -4095 get no text. Every other negative result is negated back
  // into an error number for strerror.
  if (result >= 0 || result == kImageOutOfMemory || result == kImageNotTIText ||
      result == kImageDamaged || result < -4095) {
    return {};
  }
  return std::strerror(-result);
}

}  // namespace vesk::cli
