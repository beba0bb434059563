// Bursts: the soak's random input, one burst at a time, each made for the screen it meets.
//
// The bursts keep the rules that let the soak treat every end but the normal
// one as a fault:
//  - The break (the quit key, SIGINT or SIGQUIT) is a burst of its own, and
//    the byte 0x1c appears in no other; the soak sends a burst only once the
//    program waits with nothing left to do, so a break never meets a tone
//    request waiting behind a sounding tone (which would end the program with
//    "*Break*" by design). It then only passes the title or is refused.
//  - Readings are kept to a few significant digits (leading zeros aside), so
//    that conversions stay short; long digit runs are leading zeros.
#pragma once

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::test {

enum class Prompt { kTitle, kTapeType, kSpeed, kHourCounter, kCounter, kUnknown };
const char* Name(Prompt prompt);

// Where the digits of the current prompt go, on an 80-column screen.
struct Field {
  Prompt prompt = Prompt::kUnknown;
  int column = 0;
  int Room() const { return 81 - column; }  // digits that fit before the right edge
};

// The prompt the rows show (the latest, when several are on the screen).
Field FieldOf(const std::vector<std::string>& rows);

enum class Kind {
  kControlBytes,
  kKeys,
  kKnownSequence,
  kUnknownSequence,
  kRandomBytes,
  kCutOff,
  kUtf8,
  kDigits,
  kBackspace,
  kPaste,
  kSplit,
  kAnswer,   // an answer to the prompt, right or wrong, whose outcome is known
  kLongRun,  // such an answer after leading zeros to the edge, and digits beyond it
  kBreak,
};
const char* Name(Kind kind);

// How often each kind of burst comes, in percent.
struct KindWeight {
  Kind kind;
  int percent;
};
inline constexpr KindWeight kKindWeights[] = {
    {Kind::kControlBytes, 13}, {Kind::kKeys, 6},
    {Kind::kKnownSequence, 7}, {Kind::kUnknownSequence, 9},
    {Kind::kRandomBytes, 4},   {Kind::kCutOff, 7},
    {Kind::kUtf8, 9},          {Kind::kDigits, 12},
    {Kind::kBackspace, 7},     {Kind::kPaste, 4},
    {Kind::kSplit, 4},         {Kind::kAnswer, 9},
    {Kind::kLongRun, 3},       {Kind::kBreak, 6},
};

// One send (or two with a pause between), with what it should lead to.
struct Burst {
  Kind kind = Kind::kAnswer;
  std::string what;
  std::vector<std::string> keys;  // tmux key names, or
  std::string bytes;              // raw bytes
  std::string later;              // more bytes after `pause`
  std::chrono::milliseconds pause{0};
  int signal = 0;         // or a signal to the program
  bool definite = false;  // empties the field first and ends with Enter
  // For bursts whose outcome is known: the prompt after it, and a text that
  // a row must then contain.
  std::optional<Prompt> next;
  std::string shown;
};

class BurstMaker {
 public:
  explicit BurstMaker(unsigned seed) : random_(seed) {}

  // A burst of a kind drawn by the weights, for a screen showing `rows`.
  Burst Next(const std::vector<std::string>& rows);
  // A burst of the given kind.
  Burst Make(Kind kind, const std::vector<std::string>& rows);
  // A right answer to `prompt`, on the way to the counter prompt.
  Burst ValidAnswer(Prompt prompt);

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <typename T, std::size_t N>
  const T& OneOf(const T (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  Burst CheckedAnswer(const std::vector<std::string>& rows);
  Burst LongRun(const std::vector<std::string>& rows);
  Burst UnknownSequence();
  Burst Paste();
  Burst Break(Prompt prompt);
  std::string ControlBytes(int count);
  std::string Utf8Piece();

  std::mt19937 random_;
};

// Digits and Enter on an empty field.
Burst Answer(std::string digits);

// The digits that `bytes` may type, in order: digit bytes, and the keypad's
// digits in application mode (ESC O p to ESC O y). The parameters of other
// sequences are not keys.
std::vector<int> PotentialDigits(std::string_view bytes);

// Whether `bytes` may press Enter (a carriage return, a line feed, or the
// keypad's Enter).
bool MayPressEnter(std::string_view bytes);

}  // namespace quillmere::test
