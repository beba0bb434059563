// BlockWriter: a put area of one block over the sink.
#include "cli/block_writer.h"

#include <cstring>
#include <string_view>

namespace quillmere {

namespace {

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

BlockWriter::BlockWriter(ByteSink& sink) : sink_(sink), block_(kBlock) {
  setp(block_.data(), block_.data() + block_.size());
}

bool BlockWriter::WriteBlock(bool all) {
  if (failed_) return false;
  std::string_view bytes(pbase(), static_cast<std::size_t>(pptr() - pbase()));
  // A full block goes out up to its last line end, so that no write ends
  // inside a line; the line begun waits at the front for the next one.
  std::size_t kept = 0;
  if (!all) {
    const std::size_t end = bytes.rfind('\n');
    if (end != std::string_view::npos) kept = bytes.size() - (end + 1);
  }
  bytes.remove_suffix(kept);
  if (!bytes.empty() && !sink_.Write(bytes)) {
    failed_ = true;
    setp(nullptr, nullptr);  // every later put overflows, and fails
    return false;
  }
  std::memmove(block_.data(), block_.data() + bytes.size(), kept);
  setp(block_.data(), block_.data() + block_.size());
  pbump(static_cast<int>(kept));
  return true;
}

BlockWriter::int_type BlockWriter::overflow(int_type c) {
  if (!WriteBlock(false)) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int BlockWriter::sync() { return WriteBlock(true) ? 0 : -1; }

}  // namespace quillmere
