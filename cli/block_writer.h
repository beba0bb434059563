// BlockWriter: the answers gathered into blocks, each one write to the sink.
#pragma once

#include <streambuf>
#include <vector>

#include "cli/byte_streams.h"

namespace quillmere {

// A stream buffer for std::ostream: it writes when its block is full (up to
// its last line end) and when flushed (all of it). Once a write fails it takes nothing more (the
// stream is then bad) and the sink's Error() says why.
class BlockWriter : public std::streambuf {
 public:
  explicit BlockWriter(ByteSink& sink);
  BlockWriter(const BlockWriter&) = delete;
  BlockWriter& operator=(const BlockWriter&) = delete;

  bool Failed() const { return failed_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool WriteBlock(bool all);  // else up to the last line end

  ByteSink& sink_;
  std::vector<char> block_;
  bool failed_ = false;
};

}  // namespace quillmere
