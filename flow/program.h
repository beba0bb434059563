// The program itself: the title, the three questions and the conversion loop.
#pragma once

#include "console/program_end.h"
#include "host/host.h"

namespace quillmere {

// Runs the program once on `host`, from start-up to its end, and tells how it
// ended. Whatever ends it, the display has been handed back by then.
ProgramEnd RunProgram(Host& host);

}  // namespace quillmere
