// Small steps both update procedures take: pauses, the reader's single bytes, messages and the
// image check before anything is erased.
#pragma once

#include <cstdint>
#include <string>

#include "update/front_end.h"
#include "update/updater_state.h"

namespace vesk {

// Pauses `ms` through the state's pump.
void Pause(UpdaterState& state, uint32_t ms);

// Writes one byte to the reader through the link's port; the result does not matter (the port
// may already be closed).
void WriteReaderByte(UpdaterState& state, char byte);

// Shows `text` with `caption` in the error style and returns `code`.
int32_t Fail(UpdaterState& state, const std::string& text, const char* caption, int32_t code);

// Whether the image the host holds fits the memory map of state.descriptor. When it does not,
// the user is told as for a failed upload, with -11, and the log names the segment; nothing has
// been erased then.
bool ImageFitsDevice(UpdaterState& state);

// Erases the information memory and the flash through the boot loader, then writes the image
// and its vectors (after a pause of `pauseBeforeUploadMs`), showing each step, and enters the
// finishing stage. 1, or the failed step's code after telling the user (a stop asked for meanwhile
// ends the host's work between blocks: -40).
int32_t EraseAndWriteFirmware(UpdaterState& state, uint32_t pauseBeforeUploadMs);

}  // namespace vesk
