// The tape types and speeds by short names, as the tests use them.
#pragma once

#include <ostream>

#include "model/tape_tables.h"

namespace quillmere {

// As failures name them: "T-60", "SLP".
inline std::ostream& operator<<(std::ostream& out, TapeType t) {
  return out << TapeTypeLabels[Index(t)];
}
inline std::ostream& operator<<(std::ostream& out, Speed s) { return out << SpeedLabels[Index(s)]; }

}  // namespace quillmere

namespace quillmere::test {

inline constexpr TapeType kT60 = TapeType::kT60, kT120 = TapeType::kT120;
inline constexpr Speed kSP = Speed::kSP, kEP = Speed::kEPorLP, kSLP = Speed::kSLP;
inline constexpr TapeType kModelledTypes[] = {kT60, kT120};
inline constexpr Speed kAllSpeeds[] = {kSP, kEP, kSLP};

// By the tables' numbers, for tests that count them as the screens do.
constexpr TapeType TypeNumbered(int t) { return static_cast<TapeType>(t); }
constexpr Speed SpeedNumbered(int s) { return static_cast<Speed>(s); }

}  // namespace quillmere::test
