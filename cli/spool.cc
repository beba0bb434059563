// Spool: stdio's buffered writes, and one read back from the start.
#include "cli/spool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace quillmere {

Spool::Spool() {
  const char* folder = std::getenv("TMPDIR");
  folder_ = folder != nullptr && folder[0] != '\0' ? folder : "/tmp";
  const std::string& dir = folder_;
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Kernels or file systems without O_TMPFILE fail with one of these codes; a named file, unlinked
  // at once, then lives on through fd alone. Other errors, such as a missing folder, are final.
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = dir + "/.quillmere-spool-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd >= 0) file_ = fdopen(fd, "w+");
  if (file_ == nullptr) {
    // Saved before close, which may overwrite errno.
    error_ = errno;
    if (fd >= 0) close(fd);
  }
}

Spool::~Spool() {
  if (file_ != nullptr) std::fclose(file_);
}

void Spool::Write(std::string_view bytes) {
  if (error_ != 0) return;
  // fwrite may only fill stdio's buffer, so a full disk can stay unnoticed until the fflush in
  // CopyTo.
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno;
}

int Spool::CopyTo(std::ostream& out) {
  if (error_ != 0) return error_;
  if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) return errno;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_);
    out.write(buffer, static_cast<std::streamsize>(n));
    // A short read means the end or an error: exactly 65,536 bytes take a second round, which
    // reads 0.
    if (n < sizeof buffer) return std::ferror(file_) ? EIO : 0;
    if (!out) return 0;
  }
}

}  // namespace quillmere
