// Clock times: times of tape written M, M:SS or H:MM:SS, and in milliseconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/single/single.h"

namespace quillmere {

// The whole seconds of a time written as M (minutes), M:SS or H:MM:SS, with
// SS and MM two digits below 60; nullopt for any other text. At most nine
// digits before the first colon.
std::optional<std::int64_t> ParseClockTime(std::string_view text);

// The milliseconds of such a time, which may end in a fraction of a second
// after its seconds: M:SS.mmm or H:MM:SS.mmm, one to three digits (.5 is
// 500 ms). M alone takes none.
std::optional<std::int64_t> ParseClockMilliseconds(std::string_view text);

// A length of time in milliseconds, written H:MM:SS or M:SS with an
// optional .mmm (one to three digits), or as plain seconds with an optional
// fraction of up to nine digits (as ffprobe prints a capture's duration),
// rounded to the millisecond, halves up; nullopt for any other text. No sign,
// and at most nine digits before the first colon or point.
std::optional<std::int64_t> ParseTimeMs(std::string_view text);

// A time of the model (minutes, a Single) to the nearest millisecond, halves
// up. Exact: the binary32 value times 60000 is exact in a double.
std::int64_t ModelMilliseconds(Single minutes);

enum class ClockForm {
  kSeconds,       // H:MM:SS, to the nearest second
  kShort,         // M:SS below an hour, else H:MM:SS, to the nearest second
  kMilliseconds,  // H:MM:SS.mmm
  kPadded,        // HH:MM:SS.mmm: two digits of hours at least
};

// `ms` is 0 or more.
std::string ClockText(std::int64_t ms, ClockForm form);

}  // namespace quillmere
