// Reporter: the command line's messages on standard error, each a whole line.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

namespace quillmere {

inline constexpr std::string_view kMe = "quillmere: ";

// Lines go out whole: stdout is flushed before each message, so that a
// terminal shows answers and refusals in the order they were made.
class Reporter {
 public:
  Reporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void Refuse(const std::string& message);
  // A line that refuses nothing: a warning, or what a file cannot hold.
  void Note(const std::string& message);
  // A refusal of the whole command, in the usage's form.
  void RefuseUsage(const std::string& message);
  // The line of standard input the values refused next come from; 0 for
  // the arguments.
  void SetLine(std::size_t line) { line_ = line; }
  bool AnyRefused() const { return refused_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::size_t line_ = 0;
  bool refused_ = false;
};

}  // namespace quillmere
