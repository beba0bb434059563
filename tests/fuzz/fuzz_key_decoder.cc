// The terminal key decoder on any byte stream: every byte is consumed, every
// result is a valid key result, and nothing is left pending once the line is quiet.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/keys/key_decoder.h"

using namespace quillmere;

namespace {

bool Valid(const KeyResult& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  KeyDecoder decoder;
  std::vector<KeyResult> keys;
  // 0xFB in the input also stands for a quiet moment, so the fuzzer can cut
  // sequences off anywhere; it is still fed as a byte first.
  for (std::size_t i = 0; i < size; ++i) {
    decoder.Feed(data[i], keys);
    if (data[i] == 0xFB) decoder.Quiet(keys);
  }
  decoder.Quiet(keys);
  if (decoder.Pending()) std::abort();
  for (const KeyResult& key : keys) {
    if (!Valid(key)) std::abort();
  }
  // No byte makes more than one key, except that a cut-off sequence is one key.
  if (keys.size() > size) std::abort();
  return 0;
}
