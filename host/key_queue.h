// KeyQueue: the keys typed and not yet taken, and the break key's press.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "host/host.h"

namespace quillmere {

// What a host's TakeKey and TakeBreak hand out, in the order the keys came.
// It holds at most kMostKeys, as a keyboard's type-ahead does: keys that
// come while it is full are dropped, so that a huge paste can neither fill
// memory nor keep the program busy with refused keys for days. A paste of
// readings, a few hundred keys, still fits whole.
class KeyQueue {
 public:
  static constexpr std::size_t kMostKeys = 1024;

  void Add(KeyResult key) {
    if (keys_.size() < kMostKeys) keys_.push_back(std::move(key));
  }
  void PressBreak() { break_ = true; }

  bool HasKey() const { return !keys_.empty(); }
  std::size_t Size() const { return keys_.size(); }
  bool BreakPressed() const { return break_; }

  std::optional<KeyResult> TakeKey() {
    if (keys_.empty()) return std::nullopt;
    KeyResult key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  bool TakeBreak() { return std::exchange(break_, false); }  // tests and clears in one step

 private:
  std::deque<KeyResult> keys_;
  bool break_ = false;
};

}  // namespace quillmere
