// The command line on any arguments and standard input: it always ends with
// 0, 1 or 2, writes whole lines only, refuses only with its own one-line
// messages, and says why whenever it ends with 2.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/arguments.h"
#include "cli/byte_streams.h"
#include "cli/questions.h"
#include "cli/responses.h"
#include "tests/text_streams.h"

using namespace quillmere;

namespace {

bool WholeLines(const std::string& text) { return text.empty() || text.back() == '\n'; }

bool EveryLineStartsWith(const std::string& text, std::string_view start) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(start)) return false;
  }
  return true;
}

}  // namespace

// The bytes before the first NUL are the arguments, one per line; the rest
// is standard input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  if (size > 400) return -1;
  const std::size_t nul = input.find('\0');
  const std::string_view arguments = input.substr(0, nul);
  const std::string standard_input(nul == std::string_view::npos ? "" : input.substr(nul + 1));

  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= arguments.size();) {
    const std::size_t end = std::min(arguments.find('\n', start), arguments.size());
    args.push_back(arguments.substr(start, end - start));
    start = end + 1;
  }
  if (args.size() > 10) return -1;

  const Invocation invocation = ReadArguments(args);
  // There are arguments: only "--" alone, which ends the options before none, is no question.
  const bool only_end_of_options = args.size() == 1 && args.front() == "--";
  if (std::holds_alternative<FullScreen>(invocation) != only_end_of_options) std::abort();
  std::string out_text, err_text;
  int status = 0;
  if (const auto* question = std::get_if<Question>(&invocation)) {
    // A label list from standard input only: no file of the machine's is read.
    if (question->mode == Question::Mode::kChapters &&
        (question->values.size() != 1 || question->values.front() != "-")) {
      return -1;
    }
    TextSource in({standard_input});
    TextSink out;
    std::ostringstream err;
    status = AnswerQuestion(*question, {in, nul == std::string_view::npos, out, err});
    out_text = out.Text();
    err_text = err.str();
  } else {
    const auto* refusal = std::get_if<Refusal>(&invocation);
    const Response response = refusal                                    ? Respond(*refusal)
                              : std::holds_alternative<Help>(invocation) ? Respond(Help{})
                                                                         : Respond(Version{});
    out_text = response.out;
    err_text = response.err;
    status = response.exit_status;
  }
  if (status < 0 || status > 2) std::abort();
  if (!WholeLines(out_text) || !WholeLines(err_text)) std::abort();
  // The usage's form adds one line pointing to --help.
  if (!EveryLineStartsWith(err_text, "quillmere: ") &&
      !err_text.ends_with("\nTry 'quillmere --help' for more information.\n")) {
    std::abort();
  }
  if ((status == 2) != !err_text.empty()) std::abort();
  return 0;
}
