// Invocation: the arguments read in order against one table of options.
#include "cli/arguments.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "answers/shown.h"
#include "cli/question_table.h"

namespace quillmere {

namespace {

using Mode = Question::Mode;

// What an option does once read.
enum class Kind { kHelp, kVersion, kValue, kRepeated, kFlag, kMode };

// Every option the program takes: the value options here, and each
// question's own from the question table. Abbreviations are matched against
// every long name, so a new option is one more row and nothing else; a value
// option needs a member of Question to hold what it is given.
struct OptionRow {
  char short_name;             // '\0' for a long name alone
  std::string_view long_name;  // without the leading "--"
  Kind kind;
  std::optional<std::string> Question::*value = nullptr;  // for kValue
  Mode mode = Mode::kMinutes;                             // for kMode
  std::vector<std::string> Question::*values = nullptr;  // for kRepeated, given any number of times
  bool Question::*flag = nullptr;                        // for kFlag
};
constexpr OptionRow kValueOptions[] = {
    {'h', "help", Kind::kHelp},
    {'\0', "version", Kind::kVersion},
    {'t', "tape", Kind::kValue, &Question::tape},
    {'s', "speed", Kind::kValue, &Question::speed},
    {'H', "hour", Kind::kValue, &Question::hour},
    {'\0', "format", Kind::kValue, &Question::format},
    {'\0', "step", Kind::kValue, &Question::step},
    {'\0', "capture-start", Kind::kValue, &Question::capture_start},
    {'\0', "end", Kind::kValue, &Question::end},
    {'\0', "offset", Kind::kValue, &Question::offset},
    {'\0', "duration", Kind::kValue, &Question::duration},
    {'\0', "join-equal", Kind::kFlag, nullptr, Mode::kMinutes, nullptr, &Question::join_equal},
    {'o', "output", Kind::kValue, &Question::output},
    {'k', "known", Kind::kRepeated, nullptr, Mode::kMinutes, &Question::known},
    {'\0', "known-from", Kind::kValue, &Question::known_from},
    {'\0', "curve", Kind::kFlag, nullptr, Mode::kMinutes, nullptr, &Question::curve},
    {'\0', "then", Kind::kRepeated, nullptr, Mode::kMinutes, &Question::then},
};

const std::vector<OptionRow>& Options() {
  static const std::vector<OptionRow> options = [] {
    std::vector<OptionRow> all(std::begin(kValueOptions), std::end(kValueOptions));
    for (const QuestionRow& question : QuestionTable()) {
      if (question.option.empty()) continue;  // the readings' minutes, asked without one
      all.push_back({'\0', question.option.substr(2), Kind::kMode, nullptr, question.mode});
    }
    return all;
  }();
  return options;
}

bool TakesValue(const OptionRow& option) {
  return option.kind == Kind::kValue || option.kind == Kind::kRepeated;
}

std::string UnknownArgument(std::string_view arg) {
  return "unknown argument '" + Shown(arg) + "'";
}

// A value, not an option: a lone "-" (standard input), a negative number
// (refused later as a value), and anything not starting with "-".
bool IsValue(std::string_view arg) {
  return arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9');
}

// An argument that names an option, and the value attached to it, if any.
struct Match {
  const OptionRow* option = nullptr;  // null when refused
  std::string name;                   // as messages name it: "-t" or "--tape"
  std::optional<std::string_view> attached;
  std::string refusal;
};

Match NoMatch(std::string refusal) {
  Match match;
  match.refusal = std::move(refusal);
  return match;
}

Match Matched(const OptionRow& option, std::string name) {
  Match match;
  match.option = &option;
  match.name = std::move(name);
  return match;
}

// "--name", "--name=value", or any abbreviation of a name that no other
// long name shares; a name given whole wins over longer ones it begins.
Match MatchLong(std::string_view arg) {
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
  std::vector<const OptionRow*> found;
  for (const OptionRow& option : Options()) {
    if (option.long_name == name) {
      found = {&option};
      break;
    }
    if (!name.empty() && option.long_name.starts_with(name)) found.push_back(&option);
  }
  if (found.empty()) return NoMatch(UnknownArgument(arg));
  if (found.size() > 1) {
    std::string refusal = "--" + Shown(name) + " is ambiguous: it could be";
    for (const OptionRow* option : found) {
      refusal += (option == found.front() ? " --" : (option == found.back() ? " or --" : ", --"));
      refusal += option->long_name;
    }
    return NoMatch(refusal);
  }
  Match match = Matched(*found.front(), "--" + std::string(found.front()->long_name));
  if (equals != arg.npos) match.attached = arg.substr(equals + 1);
  return match;
}

// "-t", or "-tVALUE" for an option that takes a value.
Match MatchShort(std::string_view arg) {
  const std::vector<OptionRow>& options = Options();
  const auto option = std::find_if(options.begin(), options.end(),
                                   [&](const OptionRow& o) { return o.short_name == arg[1]; });
  if (option == options.end() || (arg.size() > 2 && !TakesValue(*option))) {
    return NoMatch(UnknownArgument(arg));
  }
  Match match = Matched(*option, std::string(arg.substr(0, 2)));
  if (arg.size() > 2) match.attached = arg.substr(2);
  return match;
}

Match MatchOption(std::string_view arg) {
  Match match = arg.starts_with("--") ? MatchLong(arg) : MatchShort(arg);
  if (match.option && match.attached && !TakesValue(*match.option)) {
    return NoMatch(Shown(arg) + ": " + match.name + " takes no value");
  }
  return match;
}

// Help or the version, if either option stands anywhere before "--": the
// first of them. An option's value is never an option, so every argument
// that looks like one is one.
std::optional<Invocation> AskedForHelp(std::span<const std::string_view> args) {
  for (std::string_view arg : args) {
    if (arg == "--") break;
    if (IsValue(arg)) continue;
    const Match match = MatchOption(arg);
    if (!match.option) continue;
    if (match.option->kind == Kind::kHelp) return Help{};
    if (match.option->kind == Kind::kVersion) return Version{};
  }
  return std::nullopt;
}

// The question the arguments ask, argument by argument; the first that
// cannot stand where it does ends the reading with its refusal.
class QuestionReader {
 public:
  explicit QuestionReader(std::span<const std::string_view> args) : args_(args) {}

  Invocation Read() {
    bool only_values = false;
    for (next_ = 0; next_ < args_.size();) {
      const std::string_view arg = args_[next_++];
      if (only_values || IsValue(arg)) {
        question_.values.emplace_back(arg);
      } else if (arg == "--") {
        only_values = true;
      } else if (std::optional<std::string> refusal = Take(MatchOption(arg))) {
        return Refusal{std::move(*refusal)};
      }
    }
    return std::move(question_);
  }

 private:
  // The option matched, and its value; a refusal when it cannot stand here.
  std::optional<std::string> Take(const Match& match) {
    if (!match.option) return match.refusal;
    const OptionRow& option = *match.option;
    std::vector<bool>::reference seen = seen_[static_cast<std::size_t>(&option - Options().data())];
    if (seen && option.kind != Kind::kMode && option.kind != Kind::kRepeated) {
      return match.name + " given twice";
    }
    if (option.kind == Kind::kMode) return TakeMode(match);
    seen = true;
    if (option.kind == Kind::kFlag) {
      question_.*option.flag = true;
      return std::nullopt;
    }
    std::string value;
    if (match.attached) {
      value = std::string(*match.attached);
    } else {
      // A value that is itself an option would leave that option unread.
      if (next_ == args_.size() || !IsValue(args_[next_])) return match.name + " needs a value";
      value = std::string(args_[next_++]);
    }
    if (option.kind == Kind::kRepeated) {
      (question_.*option.values).push_back(std::move(value));
    } else {
      question_.*option.value = std::move(value);
    }
    return std::nullopt;
  }

  std::optional<std::string> TakeMode(const Match& match) {
    if (question_.mode_option == match.name) return match.name + " given twice";
    if (question_.mode_option) {
      return *question_.mode_option + " and " + match.name +
             " ask different questions: give one of them";
    }
    // The question applies to the values after it; one before it would be
    // read as the wrong kind of value.
    if (!question_.values.empty()) {
      return Shown(question_.values.front()) + " stands before " + match.name +
             ": give the question first";
    }
    question_.mode_option = match.name;
    question_.mode = match.option->mode;
    return std::nullopt;
  }

  std::span<const std::string_view> args_;
  std::size_t next_ = 0;
  Question question_;
  std::vector<bool> seen_ = std::vector<bool>(Options().size());
};

}  // namespace

Invocation ReadArguments(std::span<const std::string_view> arguments) {
  if (arguments.empty() || (arguments.size() == 1 && arguments.front() == "--")) {
    return FullScreen{};
  }
  if (std::optional<Invocation> help = AskedForHelp(arguments)) return *help;
  return QuestionReader(arguments).Read();
}

}  // namespace quillmere
