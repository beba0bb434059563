// HeadlessHost: a display, keyboard, break key and tone generator held in memory, for tests.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/grid_host.h"
#include "host/host.h"

namespace quillmere {

class HeadlessHost : public GridHost {
 public:
  explicit HeadlessHost(int width = 80);

  // The script. Keys wait in the order given; each becomes available at its
  // virtual time (at once when that time has passed), as room in the key
  // queue allows, so that a long script is typed whole. A break likewise.
  void TypeKeys(std::string_view characters);  // one key per byte, available now
  void TypeKey(KeyResult key, std::chrono::nanoseconds at = {});
  void PressBreak(std::chrono::nanoseconds at = {});
  // A paste: one key per byte, straight into the key queue now, as a
  // terminal's read hands them over (a full queue drops the rest).
  void Paste(std::string_view characters);
  std::size_t KeysWaiting() const { return Keys().Size(); }
  // Runs at every Flush: lets a test act in the middle of a run.
  void OnFlush(std::function<void(HeadlessHost&)> hook) { on_flush_ = std::move(hook); }

  // What a display would show.
  Cell At(int row, int column) const;
  std::string Row(int row) const;  // the row's characters, all W of them
  std::vector<std::string> Rows() const;
  bool CursorMarkVisible() const { return Grid().CursorMarkVisible(); }
  ScreenPosition CursorMark() const { return Grid().CursorMark(); }
  int Flushes() const { return flushes_; }

  struct ToneRecord {
    ToneSound sound;
    std::chrono::nanoseconds start{0};
    std::chrono::nanoseconds end{0};  // when it fell silent: its length, or cut short
    bool operator==(const ToneRecord&) const = default;
  };
  const std::vector<ToneRecord>& Tones() const { return tones_; }
  bool ToneSounding() const;

  // Host, beside what GridHost does.
  std::optional<KeyResult> TakeKey() override;
  void Flush() override;
  void StartTone(ToneSound tone) override;
  void StopTone() override;
  std::chrono::nanoseconds Now() const override { return now_; }
  // Moves the virtual clock on to the deadline or the next scripted key or
  // break. Returns at once while a break is pending, and, when waiting for
  // ever, while a key waits; a key that already waits does not cut a timed
  // wait short, so a wait for a tone to run out always gets there. Waiting
  // for ever with nothing left in the script is the end of input: it throws
  // HostEnd{kHangup}, as a terminal's hang-up does.
  void WaitUntil(std::chrono::nanoseconds deadline) override;

 private:
  struct Scripted {
    std::chrono::nanoseconds at;
    bool is_break;
    KeyResult key;
  };
  void Release();  // makes scripted events whose time has come happen

  int flushes_ = 0;
  std::deque<Scripted> script_;
  std::vector<ToneRecord> tones_;
  std::chrono::nanoseconds now_{0};
  std::function<void(HeadlessHost&)> on_flush_;
  bool in_flush_hook_ = false;  // a hook that writes to the screen flushes again
};

}  // namespace quillmere
