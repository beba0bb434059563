// PrintItem on the headless host: the layout rules' own cost, per character.
#include <benchmark/benchmark.h>

#include <string>

#include "console/string_store.h"
#include "console/text_screen.h"
#include "host/headless/headless_host.h"

namespace quillmere {
namespace {

// The conversion screen's result line, five items ending on row 22.
void BM_ResultLine(benchmark::State& state) {
  HeadlessHost host;
  TextScreen screen(host);
  const std::string lead(15, ' ');
  const Single reading = Single::FromFloat(2110), minutes = Single::FromFloat(60);
  for (auto _ : state) {
    screen.SetPosition(22, 1);
    screen.PrintItem(lead + "Counter Value of ", Ending::kStay);
    screen.PrintItem(reading, Ending::kStay);
    screen.PrintItem(" is ", Ending::kStay);
    screen.PrintItem(minutes, Ending::kStay);
    screen.PrintItem(" minutes into the tape          ", Ending::kEndLine);
  }
  state.SetItemsProcessed(state.iterations() * 78);
}
BENCHMARK(BM_ResultLine);

// Line ends on row 24: every one scrolls the text window.
void BM_ScrollingLines(benchmark::State& state) {
  HeadlessHost host;
  TextScreen screen(host);
  const std::string line(40, 'x');
  screen.SetPosition(24, 1);
  for (auto _ : state) screen.PrintItem(line, Ending::kEndLine);
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ScrollingLines);

// The digit field's Join near the top of the store: copying dominates.
void BM_JoinLongBuffer(benchmark::State& state) {
  StringStore store;
  const StoredString buffer(store, std::string(static_cast<std::size_t>(state.range(0)), '7'));
  const StoredString key(store, "7");
  for (auto _ : state) benchmark::DoNotOptimize(Join(buffer, key));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JoinLongBuffer)->Arg(40)->Arg(30000);

}  // namespace
}  // namespace quillmere
