// Spool: stdio's buffered writes, and one read back from the start.
#include "cli/spool.h"

#include <cerrno>

namespace quillmere {

void Spool::Write(std::string_view bytes) {
  if (error_ != 0) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno;
}

int Spool::CopyTo(std::ostream& out) {
  if (error_ != 0) return error_;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return errno;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_);
    out.write(buffer, static_cast<std::streamsize>(n));
    if (n < sizeof buffer) return std::ferror(file_) ? EIO : 0;
    if (!out) return 0;
  }
}

}  // namespace quillmere
