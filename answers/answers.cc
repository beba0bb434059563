#include "answers/answers.h"

#include <algorithm>
#include <cassert>
#include <variant>

#include "console/number_text.h"
#include "model/first_reaching.h"

namespace quillmere {

namespace {

constexpr U128 kNoReading = U128(1) << 127;  // no reading's digits reach it

// Exact: `minutes` is a whole Single below 2^127.
U128 CountOf(Single minutes) { return static_cast<U128>(minutes.ToFloat()); }

// Decimal texts of any length, schoolbook: a shortfall may exceed 128 bits.
std::string AddDigits(std::string_view a, std::string_view b) {
  std::string sum;
  int carry = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) || carry != 0; ++i) {
    const int da = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
    const int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    const int d = da + db + carry;
    sum.push_back(static_cast<char>('0' + d % 10));
    carry = d / 10;
  }
  std::reverse(sum.begin(), sum.end());
  return sum;
}

// a - b for a >= b; without leading zeros.
std::string SubtractDigits(std::string_view a, std::string_view b) {
  std::string difference;
  int borrow = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int db = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
    int d = (a[a.size() - 1 - i] - '0') - db - borrow;
    borrow = d < 0 ? 1 : 0;
    if (d < 0) d += 10;
    difference.push_back(static_cast<char>('0' + d));
  }
  assert(borrow == 0);
  while (difference.size() > 1 && difference.back() == '0') difference.pop_back();
  std::reverse(difference.begin(), difference.end());
  return difference;
}

std::string_view WithoutLeadingZeros(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? "0" : digits.substr(first);
}

}  // namespace

std::string CountText(U128 n) {
  std::string text;
  do {
    text.push_back(static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  std::reverse(text.begin(), text.end());
  return text;
}

std::optional<U128> ParseCount(std::string_view digits) {
  if (digits.empty() || digits.size() > 39) return std::nullopt;
  U128 n = 0;
  constexpr U128 kMost = ~U128(0);
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned d = static_cast<unsigned>(c - '0');
    if (n > (kMost - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

std::optional<Single> ReadingValue(U128 reading) {
  return CheckedDigitsToSingle(CountText(reading));
}

std::optional<Reading> ParseReading(std::string_view text) {
  const std::optional<U128> count = ParseCount(text);
  if (!count) return std::nullopt;
  // The typed digits as the screens take them; leading zeros change nothing.
  const std::optional<Single> value = CheckedDigitsToSingle(text);
  if (!value) return std::nullopt;
  return Reading{.count = *count, .value = *value};
}

U128 MostHourReading(TapeType type, Speed speed) {
  U128 most = 0;
  for (std::size_t i = 0; i < MostHourDigits(type, speed); ++i) most = most * 10 + 9;
  return most;
}

std::optional<U128> FirstReadingReaching(const Tape& tape, U128 minutes) {
  if (minutes <= static_cast<U128>(TapeLength(tape))) return FirstReadingReaching(tape, minutes, 0);
  return FirstReadingReaching(tape, minutes, CountOf(MostMinutes(tape)));
}

namespace {

// Whole readings up to here are Singles of their own value.
constexpr double kExactReadings = 0x1p24;

// On a curve the inverse gives the answer; where it lies beyond the readings
// a Single holds exactly, the search over the readings' values decides, as
// every answer about those readings is made from their values.
std::optional<U128> FirstReadingOnTheCurve(const Tape& tape, U128 minutes) {
  if (minutes > (U128(1) << 40)) return std::nullopt;
  const std::variant<double, CurveRefusal> first =
      FirstReadingOnCurve(*tape.curve, static_cast<double>(minutes), SpeedsOf(tape));
  if (!std::holds_alternative<double>(first)) return std::nullopt;
  const double c = std::get<double>(first);
  if (c <= kExactReadings) return static_cast<U128>(c);
  auto reaches = [&](U128 r) {
    const std::optional<Single> value = ReadingValue(r);
    return !value || !Answers(tape, *value) || CountOf(MinutesBefore(tape, *value)) >= minutes;
  };
  const std::optional<U128> found = FirstReaching(reaches, kNoReading - 1);
  if (!found || !ReadingValue(*found) || !Answers(tape, *ReadingValue(*found))) {
    return std::nullopt;
  }
  return found;
}

}  // namespace

std::optional<U128> FirstReadingReaching(const Tape& tape, U128 minutes, U128 most_minutes) {
  if (tape.curve) return FirstReadingOnTheCurve(tape, minutes);
  // The minutes never fall as the reading grows: the digits' value never
  // falls, nor the block counter limit C x F, the loop runs at least as many
  // passes for a higher limit, and every pass adds to the length. So the
  // readings that reach `minutes` are all those from the answer up.
  // Past the tape's end, ask the slow fixed point whether any reading gets
  // there before searching: the search must not run away.
  if (minutes > static_cast<U128>(TapeLength(tape)) && minutes > most_minutes) {
    return std::nullopt;
  }
  // A reading too large for the screens counts as reaching, to end the
  // search; the largest reading reaches `minutes`, so the answer is below it.
  auto reaches = [&](U128 c) {
    const std::optional<Single> value = ReadingValue(c);
    return !value || CountOf(MinutesBefore(tape, *value)) >= minutes;
  };
  const std::optional<U128> first = FirstReaching(reaches, kNoReading - 1);
  if (!first || !ReadingValue(*first)) return std::nullopt;
  return first;
}

namespace {

// Minutes within the tape's length always have a reading on the built-in
// model: every tape reaches its length long before the loop's fixed point
// (some 2.8E+11 minutes). A curve's peak may come before the length.
std::optional<U128> ReadingWithinTheTape(const Tape& tape, U128 minutes) {
  assert(minutes <= static_cast<U128>(TapeLength(tape)));
  const std::optional<U128> reading = FirstReadingReaching(tape, minutes);
  assert(reading.has_value() || tape.curve);
  return reading;
}

}  // namespace

int MinutesLeft(const Tape& tape, Single minutes) {
  const int length = TapeLength(tape);
  if (minutes >= FromWholeNumber(length)) return 0;
  return length - static_cast<int>(CountOf(minutes));
}

std::vector<ChartRow> Chart(const Tape& tape, int step) {
  const int length = TapeLength(tape);
  assert(step >= 1 && step <= length);
  std::vector<ChartRow> rows = {{0, 0}};
  for (int m = step;; m += step) {
    const int minutes = std::min(m, length);
    const std::optional<U128> reading = ReadingWithinTheTape(tape, static_cast<U128>(minutes));
    if (!reading) break;  // past a curve's peak
    rows.push_back({minutes, *reading});
    if (minutes == length) break;
  }
  return rows;
}

Fit FitRecording(const Tape& tape, Single reading, std::string_view duration_digits) {
  const U128 before = CountOf(MinutesBefore(tape, reading));
  const U128 length = static_cast<U128>(TapeLength(tape));
  const std::string_view duration = WithoutLeadingZeros(duration_digits);
  const std::optional<U128> d = ParseCount(duration);
  if (before <= length && d && *d <= length - before) {
    if (const std::optional<U128> end = ReadingWithinTheTape(tape, before + *d)) {
      return {.fits = true,
              .end_reading = *end,
              .minutes_left = MinutesLeft(tape, MinutesBefore(tape, *ReadingValue(*end))),
              .short_by = {}};
    }
  }
  // A curve whose peak comes before the tape's length ends there.
  const U128 most = tape.curve ? std::min(length, CountOf(MostMinutes(tape))) : length;
  return {.fits = false,
          .end_reading = 0,
          .minutes_left = 0,
          .short_by = SubtractDigits(AddDigits(duration, CountText(before)), CountText(most))};
}

}  // namespace quillmere
