// The program's entry: the command line, then the real terminal, the program,
// and the way it ended.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "flow/command_line.h"
#include "flow/options.h"
#include "flow/program.h"
#include "host/terminal/terminal_host.h"

namespace {

// Help, the version or a refusal: written without opening the terminal.
int Answer(const quillmere::Action& action) {
  const quillmere::Response response = quillmere::RespondTo(action);
  std::fputs(response.out.c_str(), stdout);
  std::fputs(response.err.c_str(), stderr);
  if (std::fflush(stdout) != 0) {
    std::perror("quillmere: standard output");
    return 1;
  }
  return response.exit_status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quillmere;
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const Action action = ParseOptions(arguments);
  if (action.kind == Action::kAnswers) {
    // Readings may come on standard input, unless a person would have to type them there.
    std::istream* readings = isatty(STDIN_FILENO) ? nullptr : &std::cin;
    return RunCommandLine(arguments, readings, std::cout, std::cerr);
  }
  if (action.kind != Action::kFullScreen) return Answer(action);

  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;  // not on a terminal: Open has said so on standard error
  RunProgram(*host);
  // The terminal is handed back before anything else; ended by a signal,
  // the process then ends by it too, so the parent sees how.
  host->Close();
  return 0;
}
