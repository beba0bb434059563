// BlockWriter: a put area of one block over the sink.
#include "cli/block_writer.h"

#include <string_view>

namespace quillmere {

namespace {

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

BlockWriter::BlockWriter(ByteSink& sink) : sink_(sink), block_(kBlock) {
  setp(block_.data(), block_.data() + block_.size());
}

bool BlockWriter::WriteBlock() {
  if (failed_) return false;
  const std::string_view bytes(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  if (!bytes.empty() && !sink_.Write(bytes)) {
    failed_ = true;
    setp(nullptr, nullptr);  // every later put overflows, and fails
    return false;
  }
  setp(block_.data(), block_.data() + block_.size());
  return true;
}

BlockWriter::int_type BlockWriter::overflow(int_type c) {
  if (!WriteBlock()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int BlockWriter::sync() { return WriteBlock() ? 0 : -1; }

}  // namespace quillmere
