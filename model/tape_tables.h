// The tape tables: labels, start radii, tape speeds and one-hour counter readings.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console/single/single.h"

namespace quillmere {

// Tape types t = 1..3 and speeds s = 1..3, counted from 1 as the screens
// count them; each table is indexed from 0, by Index(t) and Index(s).
enum class TapeType { kT60 = 1, kT120 = 2, kT180 = 3 };
enum class Speed { kSP = 1, kEPorLP = 2, kSLP = 3 };
inline constexpr int kTapeTypes = 3;
inline constexpr int kSpeeds = 3;

constexpr std::size_t Index(TapeType t) { return static_cast<std::size_t>(t) - 1; }
constexpr std::size_t Index(Speed s) { return static_cast<std::size_t>(s) - 1; }

inline constexpr std::array<std::string_view, kTapeTypes> TapeTypeLabels = {"T-60", "T-120",
                                                                            "T-180"};
inline constexpr std::array<std::string_view, kSpeeds> SpeedLabels = {"SP", "EP or LP", "SLP"};

// Hub radius of an empty take-up reel. T-180 has none: it is refused before
// the model is used.
inline constexpr std::array<Single, 2> StartRadius = {Single::FromFloat(3.00025f),
                                                      Single::FromFloat(1.25025f)};

// Tape length that passes in one minute at each speed, in the radius's units.
inline constexpr std::array<Single, kSpeeds> LengthPerMinute = {
    Single::FromFloat(1950), Single::FromFloat(975), Single::FromFloat(650)};

// The counter reading at the one-hour mark, by tape type and speed.
inline constexpr std::array<std::array<Single, kSpeeds>, kTapeTypes> HourMarkTable = {{
    {Single::FromFloat(2110), Single::FromFloat(1130), Single::FromFloat(770)},
    {Single::FromFloat(3500), Single::FromFloat(2100), Single::FromFloat(1523)},
    {Single::FromFloat(0), Single::FromFloat(0), Single::FromFloat(0)},
}};

// Radius growth per counter step, and the length of one turn per unit of
// radius (about pi x 5: the model's own constant, not pi).
inline constexpr Single Thickness = Single::FromFloat(0.0005f);
inline constexpr Single kWindingFactor = Single::FromFloat(15.70795f);

}  // namespace quillmere
