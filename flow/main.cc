// The program's entry: the real terminal, the program, and the way it ended.
#include "flow/program.h"
#include "host/terminal/signals.h"
#include "host/terminal/terminal_host.h"

int main() {
  using namespace quillmere;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;  // not on a terminal: Open has said so on standard error
  const ProgramEnd end = RunProgram(*host);
  host.reset();  // the terminal is handed back before anything else
  // Ended by SIGTERM or SIGHUP: end by it too, so the parent sees how.
  if (end.kind == ProgramEnd::kSignal) signals::DieBySignal(end.signal);
  return 0;
}
