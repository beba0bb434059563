/*
 * Plays scripted keys and breaks against a virtual clock and records the tones. Events wait in
 * script_ in time order, and Release moves those that are due into the key queue. It runs after
 * each change to the script, each key taken and each wait that moves on, since these can make an
 * event ready. Only WaitUntil changes the time, so a test runs without real delays.
 */
#include "host/headless/headless_host.h"

#include <algorithm>
#include <utility>

namespace quillmere {

HeadlessHost::HeadlessHost(int width) : GridHost(width) {}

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

// Goes past the script, so pasted keys come ahead of typed ones still waiting there for their time
// or for room.
void HeadlessHost::Paste(std::string_view characters) {
  for (char c : characters) Keys().Add(KeyResult(1, c));
}

void HeadlessHost::PressBreak(std::chrono::nanoseconds at) {
  auto after = std::upper_bound(script_.begin(), script_.end(), at,
                                [](auto t, const Scripted& s) { return t < s.at; });
  script_.insert(after, Scripted{at, true, {}});
  Release();
}

// Only the front event is looked at, which keeps the order. With 1,500 keys typed at once into an
// empty queue, 1,024 go in and 476 stay in the script; a break at the front needs no room.
void HeadlessHost::Release() {
  // Scripted keys are typed, not pasted: they wait for room in the queue.
  while (!script_.empty() && script_.front().at <= now_ &&
         (script_.front().is_break || Keys().Size() < KeyQueue::kMostKeys)) {
    Scripted event = std::move(script_.front());
    script_.pop_front();
    if (event.is_break) {
      StopTone();  // a break silences the tone at once
      Keys().PressBreak();
    } else {
      Keys().Add(std::move(event.key));
    }
  }
}

std::optional<KeyResult> HeadlessHost::TakeKey() {
  std::optional<KeyResult> key = GridHost::TakeKey();
  // The key just taken may have left room for the next scripted one.
  Release();
  return key;
}

Cell HeadlessHost::At(int row, int column) const { return Grid().At({row, column}); }

std::string HeadlessHost::Row(int row) const {
  std::string text;
  // Character codes are copied as they are, not passed through Glyph.
  for (const Cell cell : Grid().Row(row)) text += static_cast<char>(cell.character);
  return text;
}

std::vector<std::string> HeadlessHost::Rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(Row(row));
  return rows;
}

// Only the last tone can still sound, as StartTone cuts off the one before. At exactly its end
// time a tone is already silent.
bool HeadlessHost::ToneSounding() const { return !tones_.empty() && tones_.back().end > now_; }

void HeadlessHost::Flush() {
  ++flushes_;
  // A Flush from inside the hook is counted but does not call the hook again, which would recurse
  // without end. The guard resets the flag even when the hook throws.
  if (!on_flush_ || in_flush_hook_) return;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{in_flush_hook_};
  in_flush_hook_ = true;
  on_flush_(*this);
}

void HeadlessHost::StartTone(ToneSound tone) {
  StopTone();  // the new pitch follows with no gap
  tones_.push_back(ToneRecord{tone, now_, now_ + tone.length});
}

void HeadlessHost::StopTone() {
  // A tone that has already run out keeps its own end time. One of 250 ms started at 0 and stopped
  // at 100 ms is recorded as ending at 100 ms.
  if (ToneSounding()) tones_.back().end = now_;
}

void HeadlessHost::WaitUntil(std::chrono::nanoseconds deadline) {
  if (Keys().BreakPressed()) return;
  if (deadline == kNever) {
    if (Keys().HasKey()) return;
    if (script_.empty()) throw HostEnd{.kind = HostEnd::kHangup};
    // Jumps straight to the next event: at 2 s with a key due at 5 s, the clock becomes 5 s. The
    // maximum keeps it from running backwards.
    now_ = std::max(now_, script_.front().at);
  } else if (deadline > now_) {
    now_ = script_.empty() ? deadline : std::min(deadline, std::max(now_, script_.front().at));
  }
  Release();
}

}  // namespace quillmere
