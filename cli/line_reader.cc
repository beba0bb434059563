// LineReader: whole lines from the buffer where they can be, kept otherwise.
#include "cli/line_reader.h"

#include <cstring>
#include <utility>

namespace quillmere {

namespace {

constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

}  // namespace

LineReader::LineReader(ByteSource& source, std::function<void()> before_waiting)
    : source_(source), before_waiting_(std::move(before_waiting)), buffer_(kBlock) {}

bool LineReader::Fill() {
  for (;;) {
    if (ended_) return false;
    if (!source_.Ready() && before_waiting_) before_waiting_();
    const std::size_t n = source_.Read(buffer_);
    start_ = 0;
    end_ = n;
    ended_ = n == 0;
    // The LF of a CR LF split between two reads.
    if (after_cr_ && n > 0 && buffer_[0] == '\n') start_ = 1;
    after_cr_ = false;
    if (start_ < end_ || ended_) return !ended_;
  }
}

// The end of the line that starts at `from`: a LF, a CR alone (as old Mac
// files end them) or a CR LF, which is one; null while it is not in the buffer.
const char* LineReader::LineEnd(const char* from) const {
  const std::size_t left = end_ - start_;
  const auto* lf = static_cast<const char*>(std::memchr(from, '\n', left));
  const auto* cr = static_cast<const char*>(
      std::memchr(from, '\r', lf ? static_cast<std::size_t>(lf - from) : left));
  return cr ? cr : lf;
}

void LineReader::Keep(std::string_view piece, InputLine& line) {
  // kept_ never grows past kMostKept, so this cannot wrap below zero. With 1000 bytes kept, a
  // piece of 100 adds 24 and marks the line cut; a piece of exactly 24 does not.
  const std::size_t room = kMostKept - kept_.size();
  if (piece.size() > room) line.cut = true;
  kept_.append(piece.substr(0, room));
}

std::optional<InputLine> LineReader::Next() {
  InputLine line;
  kept_.clear();
  bool started = false;  // some of the line is read
  for (;;) {
    if (start_ == end_ && !Fill()) {
      if (!started) return std::nullopt;
      line.text = kept_;
      break;
    }
    const char* from = buffer_.data() + start_;
    const char* lf = LineEnd(from);
    const std::size_t length = lf ? static_cast<std::size_t>(lf - from) : end_ - start_;
    start_ += length + (lf ? 1 : 0);
    if (lf && *lf == '\r') {
      if (start_ < end_ && buffer_[start_] == '\n') {
        ++start_;
      } else if (start_ == end_) {
        after_cr_ = true;
      }
    }
    // Most lines lie whole in the buffer: no copy for them.
    if (lf && !started && length <= kMostKept) {
      line.text = std::string_view(from, length);
      break;
    }
    started = true;
    Keep(std::string_view(from, length), line);
    if (lf) {
      line.text = kept_;
      break;
    }
  }
  line.number = ++number_;
  if (line.number == 1 && line.text.starts_with(kByteOrderMark)) {
    line.text.remove_prefix(kByteOrderMark.size());
  }
  return line;
}

}  // namespace quillmere
