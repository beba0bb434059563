// Printers: readable test messages for the host's small values.
#pragma once

#include <chrono>
#include <ostream>

#include "host/headless/headless_host.h"
#include "host/host.h"

namespace quillmere {

// GoogleTest finds these overloads by argument-dependent lookup when an assertion fails, so they
// must stay in the namespace of the types they print; the composite ones call the simpler ones on
// the same stream.
inline void PrintTo(const ScreenPosition& at, std::ostream* os) {
  *os << "(" << at.row << ", " << at.column << ")";
}

inline void PrintTo(const Attribute& attribute, std::ostream* os) {
  // Indexed by nibble, high one first, so 0x0F keeps its leading zero and prints as 0x0F.
  static constexpr char kHex[] = "0123456789ABCDEF";
  *os << "0x" << kHex[attribute.byte >> 4] << kHex[attribute.byte & 0x0F];
}

inline void PrintTo(const Cell& cell, std::ostream* os) {
  *os << "'" << cell.character << "' ";
  PrintTo(cell.attribute, os);
}

inline void PrintTo(const ToneSound& tone, std::ostream* os) {
  *os << tone.frequency << " Hz (divisor " << tone.divisor << ") for " << tone.length.count()
      << " ns";
}

inline void PrintTo(const HeadlessHost::ToneRecord& record, std::ostream* os) {
  // Writes no line end, so the times continue the tone's text.
  PrintTo(record.sound, os);
  *os << " from " << record.start.count() << " to " << record.end.count() << " ns";
}

}  // namespace quillmere
