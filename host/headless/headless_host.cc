#include "host/headless/headless_host.h"

#include <algorithm>
#include <cassert>
#include <utility>

namespace quillmere {

HeadlessHost::HeadlessHost(int width)
    : width_(width), cells_(static_cast<std::size_t>(width) * kRows) {
  assert(width == 40 || width == 80);
}

void HeadlessHost::TypeKeys(std::string_view characters) {
  for (char c : characters) TypeKey(KeyResult(1, c), now_);
}

void HeadlessHost::TypeKey(KeyResult key, std::chrono::nanoseconds at) {
  // Kept in time order; events of the same time stay in the order given.
  auto after = std::upper_bound(script_.begin(), script_.end(), at,
                                [](auto t, const Scripted& s) { return t < s.at; });
  script_.insert(after, Scripted{at, false, std::move(key)});
  Release();
}

void HeadlessHost::PressBreak(std::chrono::nanoseconds at) {
  auto after = std::upper_bound(script_.begin(), script_.end(), at,
                                [](auto t, const Scripted& s) { return t < s.at; });
  script_.insert(after, Scripted{at, true, {}});
  Release();
}

void HeadlessHost::Release() {
  while (!script_.empty() && script_.front().at <= now_) {
    Scripted event = std::move(script_.front());
    script_.pop_front();
    if (event.is_break) {
      StopTone();  // a break silences the tone at once
      break_ = true;
    } else {
      keys_.push_back(std::move(event.key));
    }
  }
}

Cell HeadlessHost::At(int row, int column) const {
  assert(row >= 1 && row <= kRows && column >= 1 && column <= width_);
  return cells_[static_cast<std::size_t>((row - 1) * width_ + (column - 1))];
}

std::string HeadlessHost::Row(int row) const {
  std::string text;
  text.reserve(static_cast<std::size_t>(width_));
  for (int column = 1; column <= width_; ++column) {
    text += static_cast<char>(At(row, column).character);
  }
  return text;
}

std::vector<std::string> HeadlessHost::Rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(Row(row));
  return rows;
}

bool HeadlessHost::ToneSounding() const { return !tones_.empty() && tones_.back().end > now_; }

void HeadlessHost::PutCell(ScreenPosition at, Cell cell) {
  assert(at.row >= 1 && at.row <= kRows && at.column >= 1 && at.column <= width_);
  cells_[static_cast<std::size_t>((at.row - 1) * width_ + (at.column - 1))] = cell;
}

void HeadlessHost::ScrollTextWindow(Attribute blank) {
  const auto row_start = [&](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>((row - 1) * width_);
  };
  std::copy(row_start(2), row_start(kTextWindowRows + 1), row_start(1));
  std::fill(row_start(kTextWindowRows), row_start(kTextWindowRows + 1), Cell{' ', blank});
}

void HeadlessHost::ClearAll(Attribute blank) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', blank});
}

void HeadlessHost::Flush() {
  ++flushes_;
  if (!on_flush_ || in_flush_hook_) return;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_flush_hook_};
  in_flush_hook_ = true;
  on_flush_(*this);
}

std::optional<KeyResult> HeadlessHost::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  KeyResult key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool HeadlessHost::TakeBreak() { return std::exchange(break_, false); }

void HeadlessHost::StartTone(ToneSound tone) {
  StopTone();  // the new pitch follows with no gap
  tones_.push_back(ToneRecord{tone, now_, now_ + tone.length});
}

void HeadlessHost::StopTone() {
  if (ToneSounding()) tones_.back().end = now_;
}

void HeadlessHost::WaitUntil(std::chrono::nanoseconds deadline) {
  if (break_) return;
  if (deadline == kNever) {
    if (!keys_.empty()) return;
    if (script_.empty()) throw HostEnd{.kind = HostEnd::kHangup};
    now_ = std::max(now_, script_.front().at);
  } else if (deadline > now_) {
    now_ = script_.empty() ? deadline : std::min(deadline, std::max(now_, script_.front().at));
  }
  Release();
}

}  // namespace quillmere
