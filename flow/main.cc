// The program's entry: the answers on the command line, or the real terminal,
// the program, and the way it ended.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "flow/command_line.h"
#include "flow/program.h"
#include "host/terminal/signals.h"
#include "host/terminal/terminal_host.h"

int main(int argc, char** argv) {
  using namespace quillmere;
  if (argc > 1) {
    // Never touches the terminal: it works with both ends redirected.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return RunCommandLine(args, isatty(STDIN_FILENO) ? nullptr : &std::cin, std::cout, std::cerr);
  }
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;  // not on a terminal: Open has said so on standard error
  const ProgramEnd end = RunProgram(*host);
  host.reset();  // the terminal is handed back before anything else
  // Ended by SIGTERM or SIGHUP: end by it too, so the parent sees how.
  if (end.kind == ProgramEnd::kSignal) signals::DieBySignal(end.signal);
  return 0;
}
