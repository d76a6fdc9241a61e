/*
 * Wraps a serial backend, forwards every call, and records the bytes received, each tagged with
 * the speed the port was set to when it arrived. Open and SetBaud change the recorded speed only
 * when they succeed. Read appends to the current chunk, and Evidence scans the chunks afterwards
 * to sum up what the device said.
 */
#include "cli/line_recorder.h"

namespace vesk::cli {
namespace {

// The maker's devices send printable ASCII, carriage returns and line feeds; anything else is
// what a receiver at the wrong speed, or a noisy line, makes of them.
bool Readable(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n';
}

}  // namespace

PortError LineRecorder::Open(const std::string& name, uint32_t baud) {
  PortError error = port_.Open(name, baud);
  // The speed is recorded only after a success, so a failed open or speed change leaves the bytes
  // tagged with the speed the port really runs at.
  if (!error) {
    baud_ = baud;
  }
  return error;
}

PortError LineRecorder::SetBaud(uint32_t baud) {
  PortError error = port_.SetBaud(baud);
  if (!error) {
    baud_ = baud;
  }
  return error;
}

PortTransfer LineRecorder::Read(char* dest, size_t capacity) {
  PortTransfer transfer = port_.Read(dest, capacity);
  if (transfer.bytes > 0) {
    // A new chunk starts only when the speed changed since the last bytes, so reads at one speed
    // merge. For example, reads at 9600, 9600 and 115200 give two chunks.
    if (heard_.empty() || heard_.back().baud != baud_) {
      heard_.push_back({baud_, {}});
    }
    heard_.back().bytes.append(dest, transfer.bytes);
  }
  return transfer;
}

LineEvidence LineRecorder::Evidence(uint32_t applicationBaud) const {
  LineEvidence e;
  bool failedSeen = false;
  for (const Chunk& chunk : heard_) {
    const std::string& b = chunk.bytes;
    e.bytes += b.size();
    for (char c : b) {
      e.unreadableBytes += Readable(static_cast<unsigned char>(c)) ? 0 : 1;
    }
    e.saidMissing = e.saidMissing || b.find("VeskBSL MISSING") != std::string::npos;
    // OK, $$ and ERROR count only in chunks heard at applicationBaud, the speed at which the
    // firmware answers boot.
    if (chunk.baud == applicationBaud) {
      e.startedBootLoader = e.startedBootLoader || b.find("OK") != std::string::npos ||
                            b.find("$$") != std::string::npos;
      e.refusedBoot = e.refusedBoot || b.find("ERROR") != std::string::npos;
    }
    // Answers of the boot loader: each starts a line of its own.
    for (size_t i = 0; i < b.size(); ++i) {
      // The first byte of each chunk counts as a line start, even when the previous chunk ended in
      // the middle of a line.
      const bool lineStart = i == 0 || b[i - 1] == '\r' || b[i - 1] == '\n';
      // $ and # count anywhere in the text, while ?, - and + count only at the start of a line.
      if (b[i] == '$' || b[i] == '#') {
        e.bootLoaderAnswered = true;
        e.bootLoaderBaud = chunk.baud;
      }
      if (!lineStart) {
        continue;
      }
      switch (b[i]) {
        case '?':
          ++e.strayAnswers;
          e.bootLoaderAnswered = true;
          e.bootLoaderBaud = chunk.baud;
          break;
        case '-':
          ++e.failedAnswers;
          failedSeen = true;
          break;
        case '+':
          // failedSeen carries across chunks, so a + at any speed after an earlier - sets
          // goodAfterFailed.
          e.goodAfterFailed = e.goodAfterFailed || failedSeen;
          break;
        default:
          break;
      }
    }
  }
  return e;
}

}  // namespace vesk::cli
