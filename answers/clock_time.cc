/*
 * Parses written times into whole seconds or milliseconds, and turns milliseconds back into text.
 * Both millisecond parsers split the text at its first point, hand clock forms to ParseClockTime
 * and scale the fraction's digits themselves; a malformed piece makes the whole result nullopt. A
 * bare number is minutes to ParseClockTime and ParseClockMilliseconds but seconds to ParseTimeMs,
 * so "90" gives 5400 s from the first and 90,000 ms from the last. The functions share no state
 * and can be called in any order.
 */
#include "answers/clock_time.h"

#include <cassert>
#include <cmath>
#include <cstdio>

namespace quillmere {

namespace {

// Refuses empty text, so a missing piece, as in "5:" or "12.", fails rather than counting as 0.
// Callers pass a `most` of 9 or less, which keeps n below 10^9 and the later products within 64
// bits.
std::optional<std::int64_t> Digits(std::string_view text, std::size_t most) {
  if (text.empty() || text.size() > most) return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Two digits below 60: the seconds or the minutes after a colon.
std::optional<std::int64_t> Sixtieths(std::string_view text) {
  const std::optional<std::int64_t> n = text.size() == 2 ? Digits(text, 2) : std::nullopt;
  if (!n || *n >= 60) return std::nullopt;
  return n;
}

}  // namespace

std::optional<std::int64_t> ParseClockTime(std::string_view text) {
  constexpr std::size_t kMostLeading = 9;
  const std::size_t first = text.find(':');
  const std::optional<std::int64_t> leading = Digits(text.substr(0, first), kMostLeading);
  if (!leading) return std::nullopt;
  if (first == std::string_view::npos) return *leading * 60;  // M
  const std::string_view rest = text.substr(first + 1);
  const std::size_t second = rest.find(':');
  if (second == std::string_view::npos) {  // M:SS
    const std::optional<std::int64_t> ss = Sixtieths(rest);
    if (!ss) return std::nullopt;
    return *leading * 60 + *ss;
  }
  const std::optional<std::int64_t> mm = Sixtieths(rest.substr(0, second));  // H:MM:SS
  // A third colon stays in this piece, which is then longer than two digits and refused.
  const std::optional<std::int64_t> ss = Sixtieths(rest.substr(second + 1));
  if (!mm || !ss) return std::nullopt;
  // 1:02:03 is (1 * 60 + 2) * 60 + 3 = 3723.
  return (*leading * 60 + *mm) * 60 + *ss;
}

std::optional<std::int64_t> ParseClockMilliseconds(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::optional<std::int64_t> seconds = ParseClockTime(text.substr(0, point));
  if (!seconds) return std::nullopt;
  if (point == std::string_view::npos) return *seconds * 1000;
  // Only after seconds: "12.5" would read as minutes.
  std::string_view fraction = text.substr(point + 1);
  if (text.substr(0, point).find(':') == std::string_view::npos) return std::nullopt;
  const std::optional<std::int64_t> digits = Digits(fraction, 3);
  if (!digits) return std::nullopt;
  std::int64_t ms = *digits;
  // Missing places count as zeros: ".5" is multiplied by 10 twice, giving 500, while ".05" gives
  // 50.
  for (std::size_t i = fraction.size(); i < 3; ++i) ms *= 10;
  return *seconds * 1000 + ms;
}

std::optional<std::int64_t> ParseTimeMs(std::string_view text) {
  constexpr std::size_t kMostLeading = 9;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const bool clock = whole.find(':') != std::string_view::npos;
  std::int64_t ms = 0;
  if (clock) {
    const std::optional<std::int64_t> seconds = ParseClockTime(whole);
    if (!seconds) return std::nullopt;
    ms = *seconds * 1000;
  } else {
    const std::optional<std::int64_t> seconds = Digits(whole, kMostLeading);
    if (!seconds) return std::nullopt;
    ms = *seconds * 1000;
  }
  if (point == std::string_view::npos) return ms;
  const std::string_view fraction = text.substr(point + 1);
  // Plain seconds may have finer digits than a millisecond; a clock time may not.
  const std::optional<std::int64_t> digits = Digits(fraction, clock ? 3 : 9);
  if (!digits) return std::nullopt;
  // The fraction's digits as nanoseconds, then to the nearest millisecond.
  std::int64_t ns = *digits;
  for (std::size_t i = fraction.size(); i < 9; ++i) ns *= 10;
  // Added, not pasted in as digits, since rounding can carry: 1.9996 has 999,600,000 ns, which
  // round to 1000 ms and give 2000.
  return ms + (ns + 500'000) / 1'000'000;
}

std::int64_t ModelMilliseconds(Single minutes) {
  // Every model time is below 2^41 minutes (the length stops at 2^49, a
  // minute is at least 650 of it), so the product is exact and fits.
  const double ms = static_cast<double>(minutes.ToFloat()) * 60000.0;
  return static_cast<std::int64_t>(std::floor(ms + 0.5));
}

std::string ClockText(std::int64_t ms, ClockForm form) {
  assert(ms >= 0);
  const bool whole_seconds = form == ClockForm::kSeconds || form == ClockForm::kShort;
  // Rounded before the split into fields, so that a carry reaches minutes and hours: 3,599,500 ms
  // becomes 3,600,000, and kShort then shows 1:00:00 rather than 59:60.
  if (whole_seconds) ms = (ms + 500) / 1000 * 1000;
  const std::int64_t seconds = ms / 1000;
  const long long h = seconds / 3600;
  const int m = static_cast<int>(seconds / 60 % 60);
  const int s = static_cast<int>(seconds % 60);
  char text[48];
  switch (form) {
    case ClockForm::kShort:
      if (h == 0) {
        std::snprintf(text, sizeof text, "%d:%02d", m, s);
        break;
      }
      [[fallthrough]];
    case ClockForm::kSeconds: std::snprintf(text, sizeof text, "%lld:%02d:%02d", h, m, s); break;
    case ClockForm::kMilliseconds:
      std::snprintf(text, sizeof text, "%lld:%02d:%02d.%03d", h, m, s, static_cast<int>(ms % 1000));
      break;
    case ClockForm::kPadded:
      std::snprintf(text, sizeof text, "%02lld:%02d:%02d.%03d", h, m, s,
                    static_cast<int>(ms % 1000));
      break;
  }
  return text;
}

}  // namespace quillmere
