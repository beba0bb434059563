// WholeLineSink: the last line end within reach of each write.
#include "cli/line_sink.h"

#include <sys/stat.h>

namespace quillmere {

bool WholeLineSink::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t n = bytes.size();
    if (n > most_) {
      const std::size_t end = bytes.substr(0, most_).rfind('\n');
      n = end == std::string_view::npos ? most_ : end + 1;
    }
    if (!next_.Write(bytes.substr(0, n))) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

bool IsPipeOrSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

}  // namespace quillmere
