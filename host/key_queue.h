// KeyQueue: the keys typed and not yet taken, and the break key's press.
#pragma once

#include <deque>
#include <optional>
#include <utility>

#include "host/host.h"

namespace quillmere {

// What a host's TakeKey and TakeBreak hand out, in the order the keys came.
class KeyQueue {
 public:
  void Add(KeyResult key) { keys_.push_back(std::move(key)); }
  void PressBreak() { break_ = true; }

  bool HasKey() const { return !keys_.empty(); }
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
