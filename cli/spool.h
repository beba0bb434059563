// Spool: bytes held in an unnamed temporary file until they are known to be good, then copied out.
#pragma once

#include <cstdio>
#include <ostream>
#include <string_view>

namespace quillmere {

// In the system's temporary folder (tmpfile(3): unnamed where it can be),
// so that a long chapter file takes no memory and nothing of a list that
// is then refused reaches the output.
class Spool {
 public:
  Spool() : file_(std::tmpfile()), error_(file_ ? 0 : errno) {}
  ~Spool() {
    if (file_) std::fclose(file_);
  }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Nothing more is kept once a write failed; Error() says why.
  void Write(std::string_view bytes);
  int Error() const { return error_; }
  // All that was written, to `out`; the errno of a failed read, 0 if none
  // (a failure of `out` its own state says).
  int CopyTo(std::ostream& out);

 private:
  std::FILE* file_;
  int error_;
};

}  // namespace quillmere
