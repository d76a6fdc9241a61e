/*
 * Implements the image subcommand, which shows the firmware image the program writes. Run first
 * loads the embedded image, checks that a requested dump may be written, and then optionally
 * replaces the image by a firmware file. A file that is not in text firmware format is retried as
 * a dump this command wrote. Run then writes the dump if one was asked for and prints a summary as
 * text or JSON. Every failure goes through the fail lambda, which returns its exit status (1
 * damaged image, 2 file error, 3 dump error).
 */
#include "cli/commands/image_command.h"

#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bsl/build_constants.h"
#include "bsl/device_type_table.h"
#include "bsl/embedded_firmware.h"
#include "bsl/firmware_file_messages.h"
#include "bsl/firmware_image.h"
#include "bsl/image_names.h"
#include "bsl/ti_text.h"
#include "cli/firmware_file_warnings.h"
#include "cli/output_file_guard.h"

namespace vesk::cli {
namespace {

// Uppercase, zero-padded to `digits`; for example, Hex(0x1A2, 5) gives "001A2". The 16-byte buffer
// holds the eight digits of a 32-bit value plus the terminator.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The embedded image of a build that carries our stand-in rather than the maker's firmware.
bool IsStandIn(const FirmwareImage& image) {
  // True only in a build with kBuildStandInImage set and for an image whose ownsImage is false.
  return kBuildStandInImage && !image.ownsImage;
}

// The program's message, and on a line of its own the system's reason when the number has one.
std::string WithReason(const std::string& message, int32_t result) {
  // When FileErrorReason has nothing for `result`, the message is returned unchanged.
  const std::string reason = FileErrorReason(result);
  return reason.empty() ? message : message + "\n(" + reason + ")";
}

void PrintText(const FirmwareImage& image) {
  const DeviceTypeRow& row = DeviceTypeRowOf(image.imageDeviceType);
  std::cout << "Image:        " << ImageName(image) << "\n";
  if (IsStandIn(image)) {
    std::cout << kStandInImageNotice << "\n";
  }
  std::cout << "Version:      " << image.imageVersion << "\n";
  std::cout << "Device type:  " << static_cast<int>(image.imageDeviceType) << " ("
            << row.displayName << ")\n";
  // The label is printed once, then replaced by blanks of the same width so that later segments
  // line up under the first.
  const char* label = "Segments:     ";
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    std::cout << label << "@" << Hex(segment.address, 5) << "  " << segment.bytes << " bytes\n";
    label = "              ";
  }
  std::cout << "Length:       " << image.imageLength << " characters\n";
  std::cout << "Checksum:     " << ImageChecksum(image.imageText) << "\n";
  // Eight vectors per line; each word is cut to its low 16 bits, so four hex digits always
  // suffice.
  for (size_t i = 0; i < kVectorCount; ++i) {
    std::cout << (i == 0       ? "Vectors:      "
                  : i % 8 == 0 ? "\n              "
                               : " ")
              << Hex(image.vectors[i] & 0xFFFF, 4);
  }
  std::cout << "\n";
}

void PrintJson(const FirmwareImage& image) {
  nlohmann::json segments = nlohmann::json::array();
  for (const ImageSegment& segment : ImageSegments(image.imageText)) {
    segments.push_back({{"address", segment.address}, {"bytes", segment.bytes}});
  }
  nlohmann::json vectors = nlohmann::json::array();
  // Cut to 16 bits as in the text output, so both forms show the same values.
  for (uint32_t word : image.vectors) {
    vectors.push_back(word & 0xFFFF);
  }
  const nlohmann::json out = {
      {"name", std::string(ImageName(image))},
      {"version", image.imageVersion},
      {"deviceType", image.imageDeviceType},
      {"deviceTypeName", DeviceTypeRowOf(image.imageDeviceType).displayName},
      {"length", image.imageLength},
      {"checksum", ImageChecksum(image.imageText)},
      {"segments", segments},
      {"vectors", vectors},
      {"standIn", IsStandIn(image)},
  };
  // File names are 8-bit text of any code page; never let one break the JSON.
  std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

}  // namespace

CLI::App* ImageCommand::Register(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "image", "Show the firmware image this program writes: the embedded one, or a TI-Text file.");
  sub->add_option("--firmware", firmwarePath_,
                  "Load this TI-Text file instead of the embedded image, as \"Open Firmware "
                  "File...\" does (name, device type and version come from the file name); a "
                  "dump written by --dump is read too, and refused when it is cut short or its "
                  "layout was edited")
      ->type_name("FILE");
  sub->add_option("--dump", dumpPath_,
                  "Write the image as a readable dump (not TI-Text: no blanks, words high byte "
                  "first, no closing \"q\")")
      ->type_name("OUT");
  sub->add_flag("--force", force_,
                "Let --dump replace an existing file (never the firmware file being read)");
  sub->add_flag("--json", json_,
                "Print one JSON object instead of text (on failure {\"error\", \"code\", "
                "\"exit\"})");
  sub->footer(
      "Exit status: 0 success, 1 the embedded image is damaged, 2 the firmware file could not be "
      "loaded, 3 the dump could not be written (or would replace the firmware file, or an "
      "existing file without --force).");
  return sub;
}

int ImageCommand::Run() {
  // The message always goes to stderr; with --json a JSON object also goes to stdout so that a
  // script reading stdout sees the failure. It returns the exit status, so each caller can return
  // it directly.
  auto fail = [this](const std::string& message, int32_t code, int exitCode) {
    std::cerr << message << "\n";
    if (json_) {
      std::cout << nlohmann::json{{"error", message}, {"code", code}, {"exit", exitCode}}.dump(
                       -1, ' ', false, nlohmann::json::error_handler_t::replace)
                << "\n";
    }
    return exitCode;
  };

  FirmwareImage image;
  const int32_t status = LoadEmbeddedFirmware(image);
  // The embedded image is loaded even when --firmware is given; the file is then loaded into this
  // same object.
  if (status < 0) {
    return fail(ImageConstructionErrorText(status, kBuildWindowCaption), status, kImageExitDamaged);
  }

  // Checked before anything is read or written, so a refused dump leaves every file as it was.
  if (!dumpPath_.empty()) {
    // The firmware path is passed as a file that must not be replaced, so even --force cannot make
    // the dump overwrite the file being read.
    const std::string problem = OverwriteProblem(dumpPath_, {firmwarePath_}, force_);
    if (!problem.empty()) {
      return fail("Not writing the dump: " + problem + ".", 0, kImageExitDumpError);
    }
  }

  if (!firmwarePath_.empty()) {
    const std::string fileName(FileNameOf(firmwarePath_));
    int32_t result = BSLLoadTIFile(image, firmwarePath_, nullptr);
    // The dump reader is tried only when the file is not in text firmware format; any other error
    // goes straight to the check below.
    if (result == kImageNotTIText) {
      // Not TI-Text: it may be a dump that --dump wrote.
      std::string problem;
      result = BSLLoadImageDump(image, firmwarePath_, nullptr, problem);
      // A non-empty `problem` explains why the file is not a whole dump either; when it is empty,
      // the generic file error below is reported.
      if (result == kImageNotTIText && !problem.empty()) {
        return fail(FirmwareFileErrorText(result, fileName, kBuildWindowCaption) +
                        "\n(It is neither TI-Text, which ends with \"q\", nor a whole image "
                        "dump: " +
                        problem + ".)",
                    result, kImageExitFileError);
      }
    }
    if (result < 0) {
      return fail(WithReason(FirmwareFileErrorText(result, fileName, kBuildWindowCaption), result),
                  result, kImageExitFileError);
    }
    // The device type comes from the file name; an unknown type is accepted only in a
    // digital-sensor build, where it is set to the digital-sensor type.
    if (image.imageDeviceType == kUnknownDeviceType) {
      if (!kBuildDigitalSensorMode) {
        return fail(FirmwareFileNameErrorText(fileName, kBuildWindowCaption), -100,
                    kImageExitFileError);
      }
      image.imageDeviceType = kDigitalSensorDeviceType;
    }
    // Warnings are printed to stderr and leave the exit status unchanged.
    for (const std::string& warning : FirmwareFileWarnings(firmwarePath_, image)) {
      std::cerr << "Warning: " << warning << ".\n";
    }
  }

  if (!dumpPath_.empty()) {
    // Written after any file load, so the dump holds the loaded file's image rather than the
    // embedded one.
    const int32_t result = BSLWriteTIFile(image, dumpPath_, nullptr);
    if (result < 0) {
      return fail(WithReason(DumpErrorText(result), result), result, kImageExitDumpError);
    }
  }

  // The summary is printed only after the dump, if any, was written.
  if (json_) {
    PrintJson(image);
  } else {
    PrintText(image);
  }
  return 0;
}

}  // namespace vesk::cli
