// OutputFile: -o FILE, written to a temporary file that replaces FILE only once it is whole.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>

#include "cli/arguments.h"
#include "cli/byte_streams.h"

namespace quillmere {

// A regular FILE, or one not there yet, is written to a temporary file in
// its folder: an unnamed one (O_TMPFILE) where the file system has them, so
// that not even SIGKILL leaves one behind; else a named one, which an ending
// signal removes. Commit replaces FILE with it (fsync first), keeping
// FILE's mode (a new one gets 0666 less the umask); a symbolic link is
// followed and its target replaced. Anything else (/dev/null, a FIFO,
// /dev/stdout) is written straight. Until Commit succeeds FILE is as it was.
class OutputFile {
 public:
  enum class Temporary { kUnnamedWhereItCan, kNamed };  // kNamed: as where there is no O_TMPFILE

  // FILE opened for the answers; or the reason it cannot be, as
  // "out/list.txt: Permission denied" (FILE as the messages show it).
  static std::variant<std::unique_ptr<OutputFile>, std::string> Open(
      const std::string& name, Temporary temporary = Temporary::kUnnamedWhereItCan);
  ~OutputFile();  // without a Commit, the temporary file goes and FILE stays
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  ByteSink& Sink() { return *sink_; }
  const std::string& Name() const { return shown_; }
  bool Straight() const { return straight_; }

  // Everything written is made durable and takes FILE's place; or, for a
  // file written straight, closed. The errno of the first failure (FILE is
  // then as it was), 0 when none.
  int Commit();

 private:
  OutputFile() = default;
  int Replace();
  void RemoveNamed();

  std::string shown_;   // FILE as the messages show it
  std::string target_;  // FILE with its symbolic links followed
  std::string folder_;
  std::string named_;  // the temporary file's name while it has one
  int fd_ = -1;
  bool straight_ = false;
  bool unnamed_ = false;
  std::unique_ptr<ByteSink> sink_;
};

// The question answered into -o FILE when it gives one (refused before
// anything is read when FILE cannot be written), else onto standard
// output; a pipe, FIFO or socket gets whole lines of at most PIPE_BUF
// bytes a write. FILE is replaced only when every answer was written and
// nothing refused (exit status 0 or 1); else it stays as it was, and says so.
int AnswerToOutput(const Question& question, ByteSource& in, bool in_is_terminal,
                   std::ostream& err);

}  // namespace quillmere
