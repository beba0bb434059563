// TextSource and TextSink: the answers' input and output in memory, for tests and the fuzzer.
#pragma once

#include <algorithm>
#include <cerrno>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/byte_streams.h"

namespace quillmere {

// The input as pieces in memory: each piece arrives after the
// reader has waited for it, and a failure may end them.
class TextSource : public ByteSource {
 public:
  explicit TextSource(std::vector<std::string> pieces, int error_at_end = 0)
      : pieces_(std::move(pieces)), error_at_end_(error_at_end) {}
  std::size_t Read(std::span<char> into) override {
    while (next_ < pieces_.size() && offset_ == pieces_[next_].size()) {
      ++next_;
      offset_ = 0;
    }
    if (next_ == pieces_.size()) {
      error_ = error_at_end_;
      return 0;
    }
    const std::string& piece = pieces_[next_];
    const std::size_t n = std::min(into.size(), piece.size() - offset_);
    std::copy_n(piece.data() + offset_, n, into.data());
    offset_ += n;
    return n;
  }
  // Within a piece, and at the end; never between two.
  bool Ready() override {
    return next_ >= pieces_.size() || offset_ < pieces_[next_].size() ||
           next_ + 1 == pieces_.size();
  }
  int Error() const override { return error_; }

 private:
  std::vector<std::string> pieces_;
  std::size_t next_ = 0;
  std::size_t offset_ = 0;
  int error_at_end_;
  int error_ = 0;
};

// The output in memory; it may fail once `room` bytes are in.
class TextSink : public ByteSink {
 public:
  explicit TextSink(std::size_t room = std::string::npos, int error = ENOSPC)
      : room_(room), error_when_full_(error) {}
  bool Write(std::string_view bytes) override {
    if (error_ != 0) return false;
    const std::size_t n = std::min(bytes.size(), room_ - text_.size());
    text_.append(bytes.substr(0, n));
    writes_.push_back(text_.size());
    if (n < bytes.size()) error_ = error_when_full_;
    return error_ == 0;
  }
  int Error() const override { return error_; }
  const std::string& Text() const { return text_; }
  // The length of the text after each write: where its blocks ended.
  const std::vector<std::size_t>& Writes() const { return writes_; }

 private:
  std::string text_;
  std::vector<std::size_t> writes_;
  std::size_t room_;
  int error_when_full_;
  int error_ = 0;
};

}  // namespace quillmere
