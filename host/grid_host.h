// GridHost: a host whose display is a CellGrid and whose keys wait in a KeyQueue.
#pragma once

#include <optional>

#include "host/cell_grid.h"
#include "host/host.h"
#include "host/key_queue.h"

namespace quillmere {

// The display and keyboard half of the headless and web hosts, which keep
// both in memory; each adds its own flush, tone and clock.
class GridHost : public Host {
 public:
  explicit GridHost(int width) : grid_(width) {}

  const CellGrid& Grid() const { return grid_; }
  int Border() const { return border_; }

  int Width() const override { return grid_.Width(); }
  void PutCell(ScreenPosition at, Cell cell) override { grid_.Put(at, cell); }
  void ScrollTextWindow(Attribute blank) override { grid_.ScrollTextWindow(blank); }
  void ClearAll(Attribute blank) override { grid_.Clear(blank); }
  void SetBorder(int colour) override { border_ = colour; }
  void ShowCursorMark(bool visible) override { grid_.ShowCursorMark(visible); }
  void PlaceCursorMark(ScreenPosition at) override { grid_.PlaceCursorMark(at); }
  std::optional<KeyResult> TakeKey() override { return keys_.TakeKey(); }
  bool TakeBreak() override { return keys_.TakeBreak(); }

 protected:
  KeyQueue& Keys() { return keys_; }
  const KeyQueue& Keys() const { return keys_; }

 private:
  CellGrid grid_;
  int border_ = 0;
  KeyQueue keys_;
};

}  // namespace quillmere
