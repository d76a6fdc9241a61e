/*
 * Simulates a device whose serial line is served either by its application firmware or by its
 * resident boot loader. OnReceive drives it byte by byte and OnTimer drives it by wakeups. mode_
 * decides which handler gets each byte: a boot command moves the application to
 * kStartingBootLoader and asks for a wakeup that makes it wait, "P" connects, and a good "V" frame
 * moves it to kRestarting, whose wakeup ends in the application or the waiting boot loader. line_
 * and lineOverflow_ hold a partly received line and are cleared at each mode change. Counters kept
 * along the way feed Describe.
 */
#include "models/bootloader_device.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "bsl/device_type_table.h"
#include "models/bootloader_frames.h"

namespace vesk::sim {
namespace {

constexpr std::string_view kBootCommand = "boot OIEM";
constexpr std::string_view kPrompt = "\r\n>";
// The header ends in its own line feed, so the hex contents start on the second line of the saved
// text.
constexpr std::string_view kStateHeader = "veskbsl-sim boot-loader flash\n";

}  // namespace

const char* ModeName(BootloaderMode mode) {
  switch (mode) {
    case BootloaderMode::kApplication:
      return "application";
    case BootloaderMode::kStartingBootLoader:
      return "starting boot loader";
    case BootloaderMode::kWaiting:
      return "boot loader waiting";
    case BootloaderMode::kConnected:
      return "boot loader connected";
    case BootloaderMode::kRestarting:
      return "restarting";
  }
  // Reached only for a value outside the listed modes.
  return "?";
}

BootloaderOptions BootloaderOptionsForRow(int row) {
  DeviceDescriptor descriptor;
  // Only the layout, boot speed and restart wait are taken from the descriptor; every other option
  // keeps its default.
  BuildDeviceDescriptor(row, kVersionNotAsked, descriptor);
  BootloaderOptions options;
  options.layout =
      LayoutFor(static_cast<uint32_t>(descriptor.infoStart),
                static_cast<uint32_t>(descriptor.infoSegmentSize),
                static_cast<uint32_t>(descriptor.flashStart),
                static_cast<uint32_t>(descriptor.flashEnd), descriptor.extendedAddresses);
  options.bootBaud = static_cast<uint32_t>(descriptor.bootBaud);
  options.restartTime = std::chrono::milliseconds(descriptor.restartWaitMs);
  return options;
}

// options_ is declared before flash_, so the flash is built from the moved-in layout. Any start
// other than waiting or connected, including kStartingBootLoader and kRestarting, is taken as the
// application running.
BootloaderDevice::BootloaderDevice(BootloaderOptions options)
    : options_(std::move(options)), flash_(options_.layout), mode_(options_.start) {
  if (options_.oldFirmware) {
    // Filling comes before the erase below, so a device that starts in its boot loader has old
    // bytes everywhere except an erased top segment.
    flash_.FillWithOldFirmware();
  }
  if (mode_ == BootloaderMode::kWaiting || mode_ == BootloaderMode::kConnected) {
    // A device found in its boot loader is one whose update was cut short: the boot loader
    // has already given up the application's vectors.
    flash_.EraseTopSegment();
  } else {
    mode_ = BootloaderMode::kApplication;
  }
}

std::string BootloaderDevice::SavedState() const {
  return std::string(kStateHeader) + flash_.Contents() + "\n";
}

bool BootloaderDevice::RestoreState(std::string_view state) {
  // Any text that does not start with the header, including a shorter one, is refused before the
  // flash is touched.
  if (state.substr(0, kStateHeader.size()) != kStateHeader) {
    return false;
  }
  std::string_view hex = state.substr(kStateHeader.size());
  // Strips the line feed SavedState appends, and any carriage return as well.
  while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r')) {
    hex.remove_suffix(1);
  }
  // SetContents takes only exactly twice as many hex digits as the flash has bytes; on failure the
  // flash and the mode stay as they were.
  if (!flash_.SetContents(hex)) {
    return false;
  }
  line_.clear();
  lineOverflow_ = false;
  // Counters and writeAddress_ are kept and only the mode is derived again: the boot loader waits
  // when there is one and the reset vector word reads 0xFFFF, the erased value.
  mode_ = options_.hasBootLoader && flash_.Word(kResetVectorAddress) == 0xFFFF
              ? BootloaderMode::kWaiting
              : BootloaderMode::kApplication;
  return true;
}

uint32_t BootloaderDevice::Frames(char letter) const {
  const auto found = frames_.find(letter);
  // An unseen letter reads 0 without adding an entry to frames_.
  return found == frames_.end() ? 0 : found->second;
}

uint32_t BootloaderDevice::DeviceBaud() const {
  switch (mode_) {
    case BootloaderMode::kApplication:
    case BootloaderMode::kStartingBootLoader:
      // While starting, the device still answers at the application speed; it moves to the boot
      // speed only when OnTimer makes it wait.
      return kApplicationBaud;
    default:
      return options_.bootBaud;
  }
}

void BootloaderDevice::OnReceive(std::string_view bytes, DeviceLine& line) {
  for (char c : bytes) {
    // The mode is read again for each byte, so a byte that changes it reroutes the rest of the
    // same chunk: "\rP" sent to a waiting boot loader gets "$" and then connects.
    switch (mode_) {
      case BootloaderMode::kApplication:
        ApplicationByte(c, line);
        break;
      case BootloaderMode::kWaiting:
        WaitingByte(c, line);
        break;
      case BootloaderMode::kConnected:
        ConnectedByte(c, line);
        break;
      case BootloaderMode::kStartingBootLoader:
      case BootloaderMode::kRestarting:
        break;  // not listening
    }
  }
}

void BootloaderDevice::OnTimer(DeviceLine& /*line*/) {
  // A partial line does not survive a wakeup in any mode; only the two timed modes move on.
  line_.clear();
  lineOverflow_ = false;
  if (mode_ == BootloaderMode::kStartingBootLoader) {
    mode_ = BootloaderMode::kWaiting;
  } else if (mode_ == BootloaderMode::kRestarting) {
    // restarts_ counts each finished restart, whichever mode it comes up in.
    ++restarts_;
    // Without a reset vector there is no application to run; the boot loader takes over.
    mode_ = flash_.Word(kResetVectorAddress) == 0xFFFF ? BootloaderMode::kWaiting
                                                       : BootloaderMode::kApplication;
  }
}

bool BootloaderDevice::CollectLine(char c) {
  // The carriage return ends the line and is never stored; a line feed is kept like any other
  // byte.
  if (c == '\r') {
    return true;
  }
  // At most kMaxLine bytes are kept; later ones are dropped and the line is marked, so it can only
  // be answered as an error.
  if (line_.size() < kMaxLine) {
    line_.push_back(c);
  } else {
    lineOverflow_ = true;
  }
  return false;
}

void BootloaderDevice::ApplicationByte(char c, DeviceLine& line) {
  if (CollectLine(c)) {
    ApplicationLine(line);
    line_.clear();
    lineOverflow_ = false;
  }
}

void BootloaderDevice::ApplicationLine(DeviceLine& line) {
  std::string_view text = line_;
  // A line feed left over from a "\r\n" ending sits at the start of the next line and is skipped
  // here, so such a host is not answered ERROR for it.
  while (!text.empty() && text.front() == '\n') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    line.Send(kPrompt);
    return;
  }
  if (lineOverflow_ || text != kBootCommand) {
    line.Send(std::string("ERROR") + std::string(kPrompt));
    return;
  }
  // Counted before the checks below, so a missing or refusing boot loader still shows the request.
  ++bootRequests_;
  if (!options_.hasBootLoader) {
    line.Send(std::string("VeskBSL MISSING") + std::string(kPrompt));
    return;
  }
  if (options_.refuseBoot) {
    line.Send(std::string("ERROR") + std::string(kPrompt));
    return;
  }
  // The answer goes out at the application speed; the switch to the boot speed comes
  // kBootLoaderStartTime later, in OnTimer.
  line.Send(options_.startedAnswer + "\r\n");
  mode_ = BootloaderMode::kStartingBootLoader;
  line.WakeAt(line.Now() + kBootLoaderStartTime);
}

bool BootloaderDevice::StartBootLoader() {
  // Only the running application can hand over; a device that is starting, waiting, connected or
  // restarting is left as it is.
  if (mode_ != BootloaderMode::kApplication) {
    return false;
  }
  ++bootRequests_;
  if (!options_.hasBootLoader) {
    return false;
  }
  line_.clear();
  lineOverflow_ = false;
  // Unlike the boot command, this goes straight to waiting, with no answer and no wakeup.
  mode_ = BootloaderMode::kWaiting;
  return true;
}

void BootloaderDevice::WaitingByte(char c, DeviceLine& line) {
  if (c == '\r') {
    line.Send("$");
  } else if (c == 'P') {
    Connect(line);
  }
  // Anything else is noise on the line while nobody is connected.
}

void BootloaderDevice::Connect(DeviceLine& line) {
  // The top segment is erased at every connection, and this erase is not listed in erasedSegments.
  flash_.EraseTopSegment();
  mode_ = BootloaderMode::kConnected;
  line_.clear();
  lineOverflow_ = false;
  line.Send("#");
}

void BootloaderDevice::ConnectedByte(char c, DeviceLine& line) {
  if (CollectLine(c)) {
    CommandLine(line);
    line_.clear();
    lineOverflow_ = false;
  }
}

void BootloaderDevice::CommandLine(DeviceLine& line) {
  BootloaderFrame frame;
  const int digits = options_.layout.extendedAddresses ? 5 : 4;
  // An overflowed line is bad without being parsed. Stray and bad lines are counted on their own
  // and never reach frames_.
  const FrameCheck check = lineOverflow_ ? FrameCheck::kBad : ReadFrame(line_, digits, frame);
  if (check == FrameCheck::kStray) {
    ++strayLines_;
    line.Send("?\r");
    return;
  }
  if (check == FrameCheck::kBad) {
    ++badFrames_;
    line.Send("-\r");
    return;
  }
  // Counts good frames per letter, refused ones included, so occurrence is 1 for the first "W", 2
  // for the second, and so on.
  const uint32_t occurrence = ++frames_[frame.letter];
  // The refusal happens once: with refuseLetter 'W' and refuseOccurrence 2, the second good "W"
  // gets refusalAnswer and programs nothing, and the third is carried out as usual.
  if (!refusalDone_ && frame.letter == options_.refuseLetter &&
      occurrence == options_.refuseOccurrence) {
    refusalDone_ = true;
    ++refusedFrames_;
    line.Send(std::string(1, options_.refusalAnswer) + "\r");
    return;
  }
  // Late and stray each fire only while their counter is still zero, so at most once per device.
  // Both may fall on the same frame, and the stray bytes are then delayed together with the
  // answer.
  const bool late = lateAnswers_ == 0 && frame.letter == options_.lateLetter &&
                    occurrence == options_.lateOccurrence;
  const bool stray = strayAnswers_ == 0 && frame.letter == options_.strayLetter &&
                     occurrence == options_.strayOccurrence;
  auto answer = [&](std::string_view text) {
    // A stray byte goes out in the same write as the answer, so it is on the line before the
    // host has read the answer: whatever the load, it stands between this frame and the next.
    std::string bytes(text);
    if (stray) {
      ++strayAnswers_;
      bytes += "+\r";
    }
    if (late) {
      ++lateAnswers_;
      line.SendAfter(options_.lateDelay, bytes);
    } else {
      line.Send(bytes);
    }
  };
  bool done = true;
  switch (frame.letter) {
    case 'g': {
      char version[32];
      // The version goes back between plus signs, 21 as "+21+\r", and no state changes.
      std::snprintf(version, sizeof version, "+%d+\r", options_.bootLoaderVersion);
      answer(version);
      return;
    }
    case '@':
      // Only sets where the next "W" data goes; the frame is answered "+".
      writeAddress_ = frame.address;
      break;
    case 'W':
      done = flash_.Program(writeAddress_, frame.data);
      if (done) {
        // Advances only on success, so a run of "W" frames fills consecutive bytes: 64 bytes at
        // 0x4400 move the address to 0x4440 for the next frame.
        writeAddress_ += static_cast<uint32_t>(frame.data.size());
      }
      break;
    case 'X':
      done = flash_.EraseSegmentAt(frame.address);
      break;
    case 'V':
      // Vector data is written at the vector table, whatever address came before.
      done = flash_.Program(kVectorTableAddress, frame.data);
      if (done) {
        if (options_.acknowledgeVectors) {
          answer("+\r");
        }
        // Once the vectors are in, the device goes silent until the restart wakeup, which comes no
        // sooner than 20 ms; with acknowledgeVectors false it sends no answer at all.
        mode_ = BootloaderMode::kRestarting;
        line.WakeAt(line.Now() + std::max(options_.restartTime, std::chrono::milliseconds(20)));
        return;
      }
      // A failed vector write leaves the device connected and is answered "-".
      break;
    default:
      break;
  }
  // A letter with no case of its own is answered "+" and has no effect.
  answer(done ? "+\r" : "-\r");
}

std::string BootloaderDevice::Describe() const {
  std::ostringstream out;
  char text[160];
  const FlashLayout& l = flash_.layout();
  out << "Boot-loader device: " << ModeName(mode_) << "\n";
  std::snprintf(text, sizeof text,
                "  memory: info %05X-%05X (%u-byte segments), main %05X-%05X, %s addresses\n",
                l.infoStart, l.infoEnd - 1, l.infoSegmentSize, l.mainStart, l.mainEnd - 1,
                l.extendedAddresses ? "five-digit" : "four-digit");
  out << text;
  std::snprintf(text, sizeof text,
                "  frames: g %u, @ %u, W %u, X %u, V %u; refused %u, bad %u, stray %u\n",
                Frames('g'), Frames('@'), Frames('W'), Frames('X'), Frames('V'), refusedFrames_,
                badFrames_, strayLines_);
  out << text;
  // This line is shown only once a late or a stray answer has happened.
  if (lateAnswers_ > 0 || strayAnswers_ > 0) {
    std::snprintf(text, sizeof text, "  answers sent late %u, stray answers sent %u\n",
                  lateAnswers_, strayAnswers_);
    out << text;
  }
  std::snprintf(text, sizeof text,
                "  boot requests %u, restarts %u, segments erased %zu, bytes written over "
                "unerased flash %llu\n",
                bootRequests_, restarts_, flash_.erasedSegments().size(),
                static_cast<unsigned long long>(flash_.dirtyBytes()));
  out << text;
  out << "  vectors:";
  // The 16 vector words from kVectorTableAddress, each read low byte first.
  for (uint32_t i = 0; i < 16; ++i) {
    std::snprintf(text, sizeof text, " %04X", flash_.Word(kVectorTableAddress + 2 * i));
    out << text;
  }
  out << "\n";
  if (options_.expected) {
    const auto differences =
        CompareWithImage(flash_, options_.expected->text, options_.expected->vectors);
    if (differences.empty()) {
      out << "  flash matches the image " << options_.expected->name << "\n";
    } else {
      out << "  flash DIFFERS from the image " << options_.expected->name << ":\n";
      for (const auto& d : differences) {
        out << "    " << d << "\n";
      }
    }
  }
  return out.str();
}

}  // namespace vesk::sim
