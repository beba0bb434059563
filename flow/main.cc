// The program's entry: the command line, then the real terminal, the program,
// and the way it ended.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/descriptor_streams.h"
#include "cli/output_file.h"
#include "cli/responses.h"
#include "flow/program.h"
#include "host/terminal/terminal_host.h"

namespace {

using namespace quillmere;

// Help, the version or a refusal: written without opening the terminal.
// A failed write is trouble, as for the answers.
int Write(const Response& response) {
  std::fputs(response.out.c_str(), stdout);
  std::fputs(response.err.c_str(), stderr);
  if (std::fflush(stdout) != 0) {
    std::perror("quillmere: standard output");
    return 2;
  }
  return response.exit_status;
}

int RunFullScreen() {
  std::unique_ptr<TerminalHost> host = TerminalHost::Open();
  if (!host) return 1;  // not on a terminal: Open has said so on standard error
  RunProgram(*host);
  // The terminal is handed back before anything else; ended by a signal,
  // the process then ends by it too, so the parent sees how.
  host->Close();
  return 0;
}

struct Run {
  int operator()(const FullScreen&) const { return RunFullScreen(); }
  int operator()(const Question& question) const {
    DescriptorSource in(STDIN_FILENO);
    // Readings may come on standard input, unless a person would have to type them there.
    return AnswerToOutput(question, in, isatty(STDIN_FILENO) == 1, std::cerr);
  }
  int operator()(const auto& other) const { return Write(Respond(other)); }
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return std::visit(Run{}, ReadArguments(arguments));
}
