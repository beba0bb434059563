// Process watchers: what a process of a terminal test is doing, read from /proc.
#pragma once

#include <string>

namespace quillmere::test {

// Whether `pid` is asleep in a wait without a time limit (ppoll with no
// timeout): it has dealt with every byte it was sent, has nothing left to
// do, and no tone waits to sound. False while it runs, or waits with a limit.
bool WaitsForInput(int pid);
// Whether `pid` is running rather than inside a system call.
bool Computes(int pid);
// The name `pid` runs under (its command, or what it set with prctl); "" once gone.
std::string Name(int pid);
// How many times `pid` has gone to sleep: it grows once a wait has been
// woken (by a byte or a signal) and the process sleeps again. -1 once gone.
long Sleeps(int pid);
// How many bytes `pid` has read so far, from the terminal or elsewhere. -1 once gone.
long BytesRead(int pid);
// How many bytes `pid` has written so far. -1 once gone.
long BytesWritten(int pid);

}  // namespace quillmere::test
