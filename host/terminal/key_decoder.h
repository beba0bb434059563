// KeyDecoder: the bytes a terminal sends, turned into key results.
#pragma once

#include <string>
#include <vector>

#include "host/host.h"

namespace quillmere {

// Given bytes one at a time, and told when the line has gone quiet (so that
// a lone Escape, or a sequence cut off, can be told from the start of one).
class KeyDecoder {
 public:
  void Feed(unsigned char byte, std::vector<KeyResult>& keys);
  // Nothing more arrived within a short moment: finish what is pending.
  void Quiet(std::vector<KeyResult>& keys);
  // Bytes are held back waiting for the rest of a sequence or character.
  bool Pending() const { return !pending_.empty(); }

 private:
  std::string pending_;
};

}  // namespace quillmere
