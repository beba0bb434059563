// Spool: bytes held in an unnamed temporary file until they are known to be good, then copied out.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

namespace quillmere {

// In $TMPDIR, or /tmp (unnamed where the file system allows, else unlinked
// at once), so that a long chapter file takes no memory and nothing of a
// list that is then refused reaches the output.
class Spool {
 public:
  Spool();
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Nothing more is kept once a write failed; Error() says why.
  void Write(std::string_view bytes);
  int Error() const { return error_; }
  const std::string& Folder() const { return folder_; }  // as messages name it
  // All that was written, to `out`; the errno of a failed read, 0 if none
  // (a failure of `out` its own state says).
  int CopyTo(std::ostream& out);

 private:
  std::string folder_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

}  // namespace quillmere
