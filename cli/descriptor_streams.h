// DescriptorSource and DescriptorSink: standard input and output as the answers read and write
// them.
#pragma once

#include "cli/byte_streams.h"

namespace quillmere {

// Reads retry on EINTR; a failed one (EBADF for a closed descriptor, EISDIR
// for a folder) ends the input with its errno.
class DescriptorSource : public ByteSource {
 public:
  explicit DescriptorSource(int fd) : fd_(fd) {}
  std::size_t Read(std::span<char> into) override;
  bool Ready() override;
  int Error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Writes everything, retrying on EINTR and after a short write; EPIPE (with
// SIGPIPE ignored) or ENOSPC stops it, with its errno.
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  bool Write(std::string_view bytes) override;
  int Error() const override { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

}  // namespace quillmere
