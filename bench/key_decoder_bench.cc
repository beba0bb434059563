#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "host/keys/key_decoder.h"

namespace quillmere {
namespace {

// A paste of digits and line ends, the largest burst the program meets.
void BM_DecodePaste(benchmark::State& state) {
  std::string paste;
  while (paste.size() < 4096) paste += "2110\r\n";
  KeyDecoder decoder;
  std::vector<KeyResult> keys;
  for (auto _ : state) {
    keys.clear();
    for (char b : paste) decoder.Feed(static_cast<unsigned char>(b), keys);
    decoder.Quiet(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * paste.size()));
}
BENCHMARK(BM_DecodePaste);

// Cursor and function keys, in their longest common forms.
void BM_DecodeSequences(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < 4096) bytes += "\033[1;5A\033OP\033[15;2~\033[[E\xc3\xa9";
  KeyDecoder decoder;
  std::vector<KeyResult> keys;
  for (auto _ : state) {
    keys.clear();
    for (char b : bytes) decoder.Feed(static_cast<unsigned char>(b), keys);
    decoder.Quiet(keys);
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DecodeSequences);

}  // namespace
}  // namespace quillmere
