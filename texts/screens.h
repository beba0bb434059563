// The texts of the program's screens, each exactly as the user sees it.
#pragma once

#include <array>
#include <string_view>

namespace quillmere::screens {

inline constexpr std::string_view kTitle = "VHS Quillmere";

// Ownership, terms of distribution (the MIT licence's, in brief: its full
// text is in LICENSE), and a request for a donation; each line fits in 64
// columns.
inline constexpr std::array<std::string_view, 6> kNotice = {
    "Copyright (C) 2026 the Quillmere developers.",
    "You may use, copy, change, publish, give away and sell copies of",
    "this program under the MIT licence, as long as this notice goes",
    "with every copy. It comes as is, without warranty of any kind.",
    "If it serves you well, a small donation to the Quillmere",
    "developers keeps it going. Thank you!",
};

inline constexpr std::string_view kTapeTypePrompt = "Enter tape type (T-60, T-120, T-180) : T-";
inline constexpr std::string_view kOnlyTwoTypes = "Only T-60 & T-120 available";
inline constexpr std::string_view kTapeTypeError = "error - respecify";

inline constexpr std::string_view kSpeedPrompt =
    "Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP : ";
inline constexpr std::string_view kSpeedError = "Error - Respecify";

inline constexpr std::string_view kDefaultHourCounter = "Default 1st Hour Counter is ";
inline constexpr std::string_view kNewValueOrReturn = ", Enter New Value or C/R ";

inline constexpr std::string_view kConversionTitle = "Quillmere";
inline constexpr std::string_view kZeroToEnd = "Enter a Counter Value of zero to end";
inline constexpr std::string_view kTapeTypeIs = "    Tape Type is ";
inline constexpr std::string_view kTapeSpeedIs = "   Tape Speed is ";
inline constexpr std::string_view kHourCounterIs = "    1st Hour Counter is ";

inline constexpr std::string_view kEnterCounter = "Enter counter ";
inline constexpr std::string_view kWorking = "W O R K I N G";
inline constexpr std::string_view kCounterValueOf = "Counter Value of ";
inline constexpr std::string_view kIs = " is ";
inline constexpr std::string_view kMinutesIntoTheTape = " minutes into the tape";

}  // namespace quillmere::screens
