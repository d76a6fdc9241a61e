// The main window's port list as the system gives it, for either view.
#pragma once

#include "window/main_window_options.h"

namespace vesk {

// Lists the system's serial ports, with the window's log lent to the enumeration. A simulator's
// pseudo-terminal is no port the system lists: VESKBSL_EXTRA_PORTS (paths separated by ":") puts
// such ports at the end of the list.
PortLister SystemPortList();

}  // namespace vesk
