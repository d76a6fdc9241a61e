// The desktop program's update: RunUpdate on a state of the window's own (both windows').
#pragma once

#include "window/main_window_options.h"

namespace vesk {

// Each call of the runner is one press of Start. The runner keeps one UpdaterState whose engines
// (the device link and the boot-loader host) are made at the first run and kept for the next;
// only the worker thread of a run touches it, and runs never overlap.
UpdateRunner MakeUpdateRunner();

}  // namespace vesk
