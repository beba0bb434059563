#include "cli/reporter.h"

#include "cli/responses.h"

namespace quillmere {

void Reporter::Refuse(const std::string& message) {
  Note(message);
  refused_ = true;
}

void Reporter::Note(const std::string& message) {
  out_.flush();
  // One write for the line, as a shared terminal or log should get it.
  std::string line(kMe);
  if (line_ != 0) line += "line " + std::to_string(line_) + ": ";
  err_ << line + message + '\n' << std::flush;
}

void Reporter::RefuseUsage(const std::string& message) {
  Refuse(message);
  err_ << kTryHelp;
  err_.flush();
}

}  // namespace quillmere
