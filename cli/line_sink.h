// WholeLineSink: a sink whose every write is whole lines, small enough to be atomic.
#pragma once

#include <cstddef>
#include <string_view>

#include "cli/byte_streams.h"

namespace quillmere {

// Passes the bytes on to `next` in writes of at most `most` bytes, each
// ending at a line end. A pipe or FIFO takes a write of up to PIPE_BUF bytes
// whole or not at all, so a reader never sees a line cut short, however
// the writer ends (SIGTERM, SIGKILL). Only a line longer than `most` is cut,
// into pieces of `most`; bytes after the last line end go out as they are,
// for the caller writes them only at its end or when the input pauses.
class WholeLineSink : public ByteSink {
 public:
  WholeLineSink(ByteSink& next, std::size_t most) : next_(next), most_(most) {}
  bool Write(std::string_view bytes) override;
  int Error() const override { return next_.Error(); }

 private:
  ByteSink& next_;
  std::size_t most_;
};

// Whether `fd` is a pipe, a FIFO or a socket, whose reader may see each
// write as it comes.
bool IsPipeOrSocket(int fd);

}  // namespace quillmere
