// DescriptorSource and DescriptorSink: read(2), poll(2) and write(2).
#include "cli/descriptor_streams.h"

#include <poll.h>
#include <unistd.h>

namespace quillmere {

std::size_t DescriptorSource::Read(std::span<char> into) {
  if (error_ != 0) return 0;
  for (;;) {
    const ssize_t n = read(fd_, into.data(), into.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) {
      error_ = errno;
      return 0;
    }
  }
}

// A descriptor that poll cannot look at says so in revents (POLLNVAL), and
// the read then fails at once: ready either way.
bool DescriptorSource::Ready() {
  pollfd fd = {fd_, POLLIN, 0};
  int n;
  do n = poll(&fd, 1, 0);
  while (n < 0 && errno == EINTR);
  return n != 0;
}

bool DescriptorSink::Write(std::string_view bytes) {
  while (error_ == 0 && !bytes.empty()) {
    const ssize_t n = write(fd_, bytes.data(), bytes.size());
    if (n >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
  return error_ == 0;
}

}  // namespace quillmere
