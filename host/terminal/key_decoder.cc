// Placeholder until the full decoder lands: every byte is one key.
#include "host/terminal/key_decoder.h"

namespace quillmere {

void KeyDecoder::Feed(unsigned char byte, std::vector<KeyResult>& keys) {
  if (byte == '\n') byte = '\r';
  if (byte == 0x7f) byte = '\b';
  keys.emplace_back(1, static_cast<char>(byte));
}

void KeyDecoder::Quiet(std::vector<KeyResult>&) {}

}  // namespace quillmere
