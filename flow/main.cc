// The program's entry: the real terminal, the program, and the way it ended.
#include "flow/program.h"
#include "host/terminal/terminal_host.h"

int main() {
  using namespace quillmere;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;  // not on a terminal: Open has said so on standard error
  RunProgram(*host);
  // The terminal is handed back before anything else; ended by a signal,
  // the process then ends by it too, so the parent sees how.
  host->Close();
  return 0;
}
