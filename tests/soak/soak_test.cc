// A soak in a real terminal (a private tmux server): the real program fed a
// random stream of keys and bytes for some seconds, then a normal session to
// its end.
//
// The stream is made so that no legitimate end but the normal one can occur,
// so that any other end is a fault:
//  - The break key (the quit key's byte, SIGINT or SIGQUIT) is only sent when
//    the program waits for input with nothing left to do, so no tone request
//    is waiting behind a sounding tone when it arrives; the break then only
//    passes the title or is refused at a prompt. (A break that met a waiting
//    tone request would end the program with "*Break*" by design; the
//    signals test and the console's own tests cover that end.) The byte 0x1c
//    never appears inside other input.
//  - Every other burst is sent only once the program waits again, so each
//    starts on a quiet line and its effect can be checked.
//  - Readings are kept to a few significant digits (leading zeros aside), so
//    that conversions stay short; long digit runs are leading zeros.
// A reading of 0 at "Enter counter " ends the program normally; random Enter
// presses do that now and then, and the soak then checks that end and starts
// the program again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using testing::TmuxSession;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Random input for this long, then the way out.
constexpr std::chrono::milliseconds kSoakTime = kSanitized ? 5s : 10s;
constexpr unsigned kDefaultSeed = 20250611;

std::string Program() { return TmuxSession::Quote(QUILLMERE_PROGRAM); }

// Texts no run may ever show: the fatal errors, the break's end, a sanitizer's report.
constexpr std::string_view kNeverShown[] = {
    "Illegal function call", "Overflow",      "Division by zero",
    "Out of string space",   " at address ",  "*Break*",
    "AddressSanitizer",      "runtime error", "LeakSanitizer",
};

enum class Prompt { kTitle, kTapeType, kSpeed, kHourCounter, kCounter, kUnknown };

const char* Name(Prompt prompt) {
  switch (prompt) {
    case Prompt::kTitle: return "title";
    case Prompt::kTapeType: return "tape type";
    case Prompt::kSpeed: return "speed";
    case Prompt::kHourCounter: return "one-hour counter";
    case Prompt::kCounter: return "counter";
    case Prompt::kUnknown: break;
  }
  return "unknown";
}

// Where the digits of the current prompt go.
struct Field {
  Prompt prompt = Prompt::kUnknown;
  int column = 0;
  int Room() const { return 81 - column; }  // digits that fit before the right edge
};

// The latest prompt first: earlier ones stay on the screen above later ones.
struct PromptText {
  Prompt prompt;
  std::string_view text;
};
constexpr PromptText kPrompts[] = {
    {Prompt::kCounter, "               Enter counter "},
    {Prompt::kHourCounter, ", Enter New Value or C/R "},
    {Prompt::kSpeed, "Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP : "},
    {Prompt::kTapeType, "Enter tape type (T-60, T-120, T-180) : T-"},
};

Field FieldOf(const std::vector<std::string>& rows) {
  for (const PromptText& p : kPrompts) {
    for (const std::string& row : rows) {
      const std::size_t at = row.find(p.text);
      if (at != std::string::npos) {
        return {p.prompt, static_cast<int>(at + p.text.size()) + 1};
      }
    }
  }
  if (!rows.empty() && rows[0].starts_with("VHS Quillmere")) return {Prompt::kTitle, 0};
  return {};
}

// The text that follows `label` on the first row that has it, up to `end`.
std::string After(const std::vector<std::string>& rows, std::string_view label,
                  std::string_view end) {
  for (const std::string& row : rows) {
    const std::size_t at = row.find(label);
    if (at == std::string::npos) continue;
    const std::size_t from = at + label.size();
    return row.substr(from, row.find(end, from) - from);
  }
  return "";
}

std::string Trim(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Readings with a known number of minutes (the model's worked examples), by
// tape type, speed and the one-hour counter in effect.
struct Example {
  std::string_view tape, speed;
  std::string_view hour;
  std::vector<std::pair<int, int>> minutes;  // reading, minutes
};
const std::vector<Example>& Examples() {
  static const std::vector<Example> examples = {
      {"T-60",
       "SP",
       "2110",
       {{2110, 60}, {1, 0}, {10, 0}, {11, 0}, {100, 2}, {500, 13}, {999, 26}}},
      {"T-60", "EP or LP", "1130", {{1130, 60}}},
      {"T-60", "SLP", "770", {{770, 59}, {250, 19}}},
      {"T-120", "SP", "3500", {{3500, 60}, {999, 12}}},
      {"T-120", "EP or LP", "2100", {{2100, 60}}},
      {"T-120", "EP or LP", "700", {{700, 60}, {350, 26}, {5, 0}}},  // calibrated: F = 3
      {"T-120", "SLP", "1523", {{1523, 60}, {11, 1}, {999, 36}}},
  };
  return examples;
}

// The digits that `bytes` may type, in order: digit bytes, and the keypad's
// digits in application mode (ESC O p to ESC O y). The parameters of other
// sequences are not keys.
std::vector<int> PotentialDigits(std::string_view bytes) {
  std::vector<int> digits;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      const bool ss3 = bytes[i + 1] == 'O';
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3f) ++j;
      if (j == bytes.size()) break;
      if (ss3 && bytes[j] >= 'p' && bytes[j] <= 'y') digits.push_back(bytes[j] - 'p');
      i = bytes[j] >= 0x40 && bytes[j] <= 0x7e ? j : j - 1;
      continue;
    }
    if (b >= '0' && b <= '9') digits.push_back(b - '0');
  }
  return digits;
}

bool MayPressEnter(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos ||
         bytes.find("\x1bO") != std::string_view::npos;  // the keypad's Enter, ESC O M
}

std::string Hex(std::string_view bytes) {
  std::string text;
  for (unsigned char b : bytes) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02x ", b);
    text += hex;
  }
  return text;
}

// One send (or two with a pause between), with what it should lead to.
struct Burst {
  std::string what;
  std::vector<std::string> keys;  // tmux key names, or
  std::string bytes;              // raw bytes
  std::string later;              // more bytes after `pause`
  std::chrono::milliseconds pause{0};
  int signal = 0;         // or a signal to the program
  bool definite = false;  // empties the field and ends with Enter
  // For bursts whose outcome is known: the prompt after it, and a text that
  // a row must then contain.
  std::optional<Prompt> next;
  std::string shown;
};

class Soak {
 public:
  explicit Soak(unsigned seed) : random_(seed) {}

  void Run() {
    const auto end = std::chrono::steady_clock::now() + kSoakTime;
    ASSERT_NO_FATAL_FAILURE(Start());
    while (std::chrono::steady_clock::now() < end) {
      ASSERT_NO_FATAL_FAILURE(Step());
    }
    ASSERT_NO_FATAL_FAILURE(DriveToTheEnd());
    std::printf("soak: %d bursts, %d of them breaks, %d checked answers, %d runs\n", bursts_,
                breaks_, answers_, runs_);
  }

 private:
  // Text to add to a failure: the last bursts, oldest first.
  std::string Trail() const {
    std::string text = "\nlast bursts:";
    for (const std::string& line : trail_) text += "\n  " + line;
    text += "\nscreen:";
    if (session_) {
      for (const std::string& row : session_->Screen()) text += "\n  |" + row + "|";
    }
    return text;
  }

  void Start() {
    session_.reset();
    session_ = std::make_unique<TmuxSession>(Program());
    ++runs_;
    ASSERT_TRUE(session_->WaitForText("VHS Quillmere", 5s)) << Trail();
    pid_ = session_->ProgramPid();
    ASSERT_NE(pid_, 0) << Trail();
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return TmuxSession::WaitsForInput(pid_); }, 5s))
        << Trail();
    pending_digits_ = 0;
    significant_ = 0;
    ASSERT_NO_FATAL_FAILURE(Settle());
  }

  // Waits until the screen is still and shows a known prompt.
  void Settle() {
    std::vector<std::string> last = session_->Screen();
    const bool settled = TmuxSession::WaitUntil(
        [&] {
          std::vector<std::string> now = session_->Screen();
          const bool same = now == last;
          last = std::move(now);
          return same && FieldOf(last).prompt != Prompt::kUnknown;
        },
        3s);
    rows_ = last;
    field_ = FieldOf(rows_);
    ASSERT_TRUE(settled) << "no known screen" << Trail();
    for (std::string_view text : kNeverShown) {
      for (const std::string& row : rows_) {
        ASSERT_EQ(row.find(text), std::string::npos) << text << Trail();
      }
    }
  }

  // What the program had done when a burst was sent.
  struct Mark {
    long sleeps = 0;
    long bytes_read = 0;
  };
  Mark MarkNow() const { return {TmuxSession::Sleeps(pid_), TmuxSession::BytesRead(pid_)}; }

  // Whether, within `timeout`, the program has read the `sent` bytes, dealt
  // with them and waits again (a signal alone sends none but wakes it), or
  // has ended. A burst in two halves may find it waiting in between, so the
  // bytes must all have been read.
  bool AnsweredSince(Mark mark, std::size_t sent, std::chrono::milliseconds timeout) const {
    return TmuxSession::WaitUntil(
        [&] {
          return session_->ExitStatus().has_value() ||
                 (TmuxSession::BytesRead(pid_) >= mark.bytes_read + static_cast<long>(sent) &&
                  TmuxSession::Sleeps(pid_) > mark.sleeps && TmuxSession::WaitsForInput(pid_));
        },
        timeout);
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <typename T, std::size_t N>
  const T& OneOf(const T (&items)[N]) {
    return items[Pick(static_cast<int>(N))];
  }

  void Step() {
    Burst burst = Next();
    // Keep each reading to a few significant digits: empty the field first.
    std::string clear;
    if (burst.definite || significant_ > 3) {
      clear.assign(static_cast<std::size_t>(std::min(pending_digits_, 60)), '\x7f');
      pending_digits_ = 0;
      significant_ = 0;
    }
    // Each half of a split burst may be read on its own.
    for (const std::string* part : {&burst.bytes, &burst.later}) {
      for (int digit : PotentialDigits(*part)) {
        ++pending_digits_;
        if (significant_ > 0 || digit != 0) ++significant_;
      }
    }
    if (burst.definite) pending_digits_ = significant_ = 0;
    const bool may_end = MayPressEnter(burst.bytes) || MayPressEnter(burst.later);

    std::string line = std::string(Name(field_.prompt)) + ": " + burst.what;
    if (!clear.empty()) line += " [" + std::to_string(clear.size()) + " x 7f]";
    if (!burst.keys.empty()) {
      for (const std::string& key : burst.keys) line += " " + key;
    }
    if (!burst.bytes.empty()) line += " " + Hex(burst.bytes);
    if (!burst.later.empty()) {
      line += "| " + std::to_string(burst.pause.count()) + " ms | " + Hex(burst.later);
    }
    trail_.push_back(line);
    if (trail_.size() > 12) trail_.pop_front();
    ++bursts_;

    const Mark mark = MarkNow();
    if (!clear.empty()) session_->SendBytes(clear);
    if (!burst.keys.empty()) session_->SendKeys(burst.keys);
    if (!burst.bytes.empty()) session_->SendBytes(burst.bytes);
    if (!burst.later.empty()) {
      std::this_thread::sleep_for(burst.pause);  // a gap in the typing, part of the input
      session_->SendBytes(burst.later);
    }
    if (burst.signal != 0) kill(pid_, burst.signal);

    // The program has woken, dealt with everything and waits again; or it has ended.
    // At least one byte for each key name.
    const std::size_t sent =
        clear.size() + burst.keys.size() + burst.bytes.size() + burst.later.size();
    const auto tones = 60ms * static_cast<int>(sent + 4);
    ASSERT_TRUE(AnsweredSince(mark, sent, 5s + tones))
        << "the program no longer answers" << Trail();

    if (session_->ExitStatus().has_value()) {
      ASSERT_NO_FATAL_FAILURE(CheckNormalEnd());
      ASSERT_TRUE(may_end && !burst.definite) << "an end that no key asked for" << Trail();
      ASSERT_NO_FATAL_FAILURE(Start());
      return;
    }
    ASSERT_NO_FATAL_FAILURE(Settle());
    if (burst.next) {
      ++answers_;
      ASSERT_EQ(Name(field_.prompt), Name(*burst.next)) << Trail();
      if (!burst.shown.empty()) {
        bool found = false;
        for (const std::string& row : rows_)
          found = found || row.find(burst.shown) != std::string::npos;
        ASSERT_TRUE(found) << "expected to see \"" << burst.shown << "\"" << Trail();
      }
    }
  }

  // The end that a reading of 0 asks for: status 0, the terminal as it was,
  // the cursor shown, and a blank screen (any message would still be on it).
  void CheckNormalEnd() {
    ASSERT_TRUE(session_->WaitForExit()) << Trail();
    EXPECT_EQ(session_->ExitStatus(), 0) << Trail();
    EXPECT_EQ(session_->ModeAfter(), session_->ModeBefore()) << Trail();
    EXPECT_TRUE(session_->CursorState().visible) << Trail();
    for (const std::string& row : session_->Screen()) {
      ASSERT_EQ(row.find_first_not_of(' '), std::string::npos) << Trail();
    }
  }

  // From wherever the stream left the program: valid answers, then 0.
  void DriveToTheEnd() {
    trail_.push_back("-- the way out --");
    for (int step = 0; step < 8; ++step) {
      if (field_.prompt == Prompt::kCounter) {
        Burst last = Answer("0");
        trail_.push_back(std::string(Name(field_.prompt)) + ": 0 and Enter");
        session_->SendBytes(std::string(60, '\x7f') + last.bytes);
        ASSERT_NO_FATAL_FAILURE(CheckNormalEnd());
        return;
      }
      Burst burst = ValidAnswer();
      const Prompt expected = *burst.next;
      trail_.push_back(std::string(Name(field_.prompt)) + ": " + burst.what);
      // Backspaces empty the field; at the title the first would pass it.
      const std::size_t clear = field_.prompt == Prompt::kTitle ? 0 : 60;
      const Mark mark = MarkNow();
      session_->SendBytes(std::string(clear, '\x7f') + burst.bytes);
      ASSERT_TRUE(AnsweredSince(mark, clear + burst.bytes.size(), 5s)) << Trail();
      ASSERT_FALSE(session_->ExitStatus().has_value()) << Trail();
      ASSERT_NO_FATAL_FAILURE(Settle());
      ASSERT_EQ(Name(field_.prompt), Name(expected)) << Trail();
    }
    FAIL() << "did not reach the counter prompt" << Trail();
  }

  // Digits and Enter on an empty field.
  static Burst Answer(std::string digits) {
    Burst burst;
    burst.what = "answer " + (digits.empty() ? std::string("(none)") : digits);
    burst.bytes = digits + "\r";
    burst.definite = true;
    return burst;
  }

  Burst ValidAnswer() {
    switch (field_.prompt) {
      case Prompt::kTitle: {
        Burst burst;
        burst.what = "a key for the title";
        burst.bytes = " ";
        burst.definite = true;
        burst.next = Prompt::kTapeType;
        return burst;
      }
      case Prompt::kTapeType: {
        Burst burst = Answer(Chance(50) ? "60" : "120");
        burst.next = Prompt::kSpeed;
        return burst;
      }
      case Prompt::kSpeed: {
        Burst burst = Answer(std::string(1, "246"[Pick(3)]));
        burst.next = Prompt::kHourCounter;
        return burst;
      }
      default: {
        Burst burst = Answer("");
        burst.next = Prompt::kCounter;
        return burst;
      }
    }
  }

  // An answer for the current prompt, right or wrong, with what it leads to.
  Burst CheckedAnswer() {
    switch (field_.prompt) {
      case Prompt::kTitle: return ValidAnswer();
      case Prompt::kTapeType: {
        const int roll = Pick(100);
        if (roll < 70) return ValidAnswer();
        if (roll < 85) {
          Burst burst = Answer("180");
          burst.next = Prompt::kTapeType;
          burst.shown = "Only T-60 & T-120 available";
          return burst;
        }
        static const char* const kWrong[] = {"", "0", "7", "61", "119", "1800", "6"};
        Burst burst = Answer(OneOf(kWrong));
        burst.next = Prompt::kTapeType;
        burst.shown = "error - respecify";
        return burst;
      }
      case Prompt::kSpeed: {
        if (Chance(80)) return ValidAnswer();
        static const char* const kWrong[] = {"", "0", "3", "22", "8", "1"};
        Burst burst = Answer(OneOf(kWrong));
        burst.next = Prompt::kSpeed;
        burst.shown = "Error - Respecify";
        return burst;
      }
      case Prompt::kHourCounter: {
        const std::string standard = Trim(After(rows_, "Default 1st Hour Counter is ", ","));
        std::string value;
        const int roll = Pick(100);
        if (roll < 40) {
          value = "";
        } else if (roll < 60) {
          value = standard;
        } else if (roll < 80 && standard == "2100") {
          value = "700";  // T-120 at EP or LP, calibrated by a factor of 3
        } else {
          value = std::to_string(1 + Pick(9999));
        }
        Burst burst = Answer(value);
        burst.next = Prompt::kCounter;
        burst.shown = "1st Hour Counter is  " + (value.empty() ? standard : value) + " ";
        return burst;
      }
      case Prompt::kCounter: {
        const std::string tape = After(rows_, "Tape Type is ", " ");
        const std::string speed = After(rows_, "Tape Speed is ", "    ");
        const std::string hour = Trim(After(rows_, "1st Hour Counter is ", "  "));
        for (const Example& example : Examples()) {
          if (example.tape != tape || example.speed != speed || example.hour != hour) continue;
          if (!Chance(70)) break;
          const auto& [reading, minutes] = example.minutes[static_cast<std::size_t>(
              Pick(static_cast<int>(example.minutes.size())))];
          Burst burst = Answer(std::to_string(reading));
          burst.next = Prompt::kCounter;
          burst.shown = "Counter Value of  " + std::to_string(reading) + "  is  " +
                        std::to_string(minutes) + "  minutes into the tape";
          return burst;
        }
        const int reading = 1 + Pick(9999);
        Burst burst = Answer(std::to_string(reading));
        burst.next = Prompt::kCounter;
        burst.shown = "Counter Value of  " + std::to_string(reading) + "  is ";
        return burst;
      }
      case Prompt::kUnknown: break;
    }
    return Answer("");
  }

  // The answer typed after enough leading zeros to fill the field, and a
  // few digits more that no longer fit and are refused.
  Burst LongRun() {
    Burst burst = CheckedAnswer();
    if (field_.prompt == Prompt::kTitle) return burst;
    const std::string digits = burst.bytes.substr(0, burst.bytes.size() - 1);
    std::string run(static_cast<std::size_t>(field_.Room()) - digits.size(), '0');
    run += digits;
    for (int extra = 1 + Pick(4); extra > 0; --extra) run += static_cast<char>('1' + Pick(9));
    burst.what = "long run of " + std::to_string(run.size()) + " digits, " + burst.what;
    burst.bytes = run + "\r";
    return burst;
  }

  std::string ControlBytes(int count) {
    std::string bytes;
    for (int i = 0; i < count; ++i) {
      int b = Pick(33);
      if (b == 32) b = 0x7f;
      if (b == 0x1c) b = 0x1d;  // the break key's byte is sent on its own
      bytes += static_cast<char>(b);
    }
    return bytes;
  }

  std::string Utf8Piece() {
    static const char* const kPieces[] = {
        // Well-formed: U+00E9, U+00FF, U+00A0, U+0080 (each a character code),
        // U+20AC, U+4E2D, U+1F600, U+10FFFF, U+FEFF (beyond a byte).
        "\xc3\xa9",
        "\xc3\xbf",
        "\xc2\xa0",
        "\xc2\x80",
        "\xe2\x82\xac",
        "\xe4\xb8\xad",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        "\xef\xbb\xbf",
        // Ill-formed: stray continuations, overlong forms, a surrogate, beyond
        // U+10FFFF, bytes that never occur, a character cut short.
        "\x80",
        "\xbf",
        "\xc0\xaf",
        "\xc1\xbf",
        "\xe0\x80\xaf",
        "\xed\xa0\x80",
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80",
        "\xfe",
        "\xff",
        "\xe2\x28\xa1",
        "\xf0\x9f\x98"
        "a",
    };
    return OneOf(kPieces);
  }

  Burst Next() {
    Burst burst;
    int roll = Pick(100);
    if ((roll -= 13) < 0) {
      burst.what = "control bytes";
      burst.bytes = ControlBytes(1 + Pick(4));
    } else if ((roll -= 6) < 0) {
      static const char* const kKeys[] = {
          "Up",      "Down", "Left", "Right",   "Home",     "End",    "PPage",
          "NPage",   "IC",   "DC",   "BTab",    "Tab",      "Escape", "Space",
          "F1",      "F5",   "F10",  "F11",     "F12",      "C-Up",   "S-Left",
          "M-Right", "M-a",  "M-z",  "M-Enter", "M-BSpace", "C-F3",   "S-F8",
      };
      burst.what = "keys";
      for (int n = 1 + Pick(2); n > 0; --n) burst.keys.emplace_back(OneOf(kKeys));
    } else if ((roll -= 7) < 0) {
      static const char* const kKnown[] = {
          "\x1b[A",
          "\x1bOB",
          "\x1b[1;5C",
          "\x1b[1;2D",
          "\x1b[H",
          "\x1b[F",
          "\x1b[2~",
          "\x1b[3;5~",
          "\x1b[5~",
          "\x1b[6~",
          "\x1bOP",
          "\x1bOS",
          "\x1b[15~",
          "\x1b[17~",
          "\x1b[24~",
          "\x1b[[A",
          "\x1b[[E",
          "\x1b[Z",
          "\x1b\x1b[A",
          "\x1b[7$",
          "\x1b[8^",
          "\x1bOp",
          "\x1bOy",
          "\x1bOj",
          "\x1bOX",
          "\x1bOM",  // the keypad, application mode
          "\x1b[200~",
          "\x1b[201~",
          "\x1bx",
          "\x1b"
          "1",
          "\x1b\x7f",
          "\x1b\r",
          "\x1b\x1b",
      };
      burst.what = "known sequence";
      burst.bytes = OneOf(kKnown);
    } else if ((roll -= 9) < 0) {
      static const char* const kUnknown[] = {
          "\x1b]0;title\x07",
          "\x1b]52;c;aGVsbG8=\x1b\\",
          "\x1bPq#0;2;0;0;0#0~~\x1b\\",
          "\x1b_apc\x1b\\",
          "\x1b^pm\x07",
          "\x1bXsos\x1b\\",
          "\x1b[<0;12;5M",
          "\x1b[<0;12;5m",
          "\x1b[M !!",
          "\x1b[12;30R",
          "\x1b[?1;2c",
          "\x1b[I",
          "\x1b[O",
          "\x1b[99999999~",
          "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20A",
          "\x1bO5;5x",
          "\x1b[E",
          "\x1b[>0;1;2m",
          "\x1b[2;5H",
      };
      burst.what = "unknown sequence";
      if (Chance(50)) {
        burst.bytes = OneOf(kUnknown);
      } else {
        // A control sequence of random parameters, intermediates and final byte.
        burst.bytes = "\x1b[";
        for (int n = Pick(7); n > 0; --n) burst.bytes += "0123456789;:<=>?"[Pick(16)];
        if (Chance(30)) burst.bytes += static_cast<char>(0x20 + Pick(16));
        burst.bytes += static_cast<char>(0x40 + Pick(63));
      }
    } else if ((roll -= 4) < 0) {
      burst.what = "random bytes";
      for (int n = 1 + Pick(6); n > 0; --n) {
        int b = Pick(256);
        if (b == 0x1c) b = 0x9c;
        burst.bytes += static_cast<char>(b);
      }
    } else if ((roll -= 7) < 0) {
      static const char* const kCut[] = {
          "\x1b[",  "\x1b[1;5", "\x1bO",        "\x1b", "\x1b]2;never ended", "\x1bP", "\x1b\x1b",
          "\x1b[[", "\xe2\x82", "\xf0\x9f\x98", "\xc3", "\x1b\xc3",
      };
      static const char kCutters[] = {'\x01', '\x80', '\x1b', 'a', ' ', '\x7f', '\xc3'};
      burst.what = "cut-off sequence";
      burst.bytes = OneOf(kCut);
      if (Chance(50)) burst.bytes += OneOf(kCutters);
    } else if ((roll -= 9) < 0) {
      burst.what = "UTF-8";
      for (int n = 1 + Pick(3); n > 0; --n) burst.bytes += Utf8Piece();
    } else if ((roll -= 12) < 0) {
      burst.what = "digits";
      for (int n = 1 + Pick(3); n > 0; --n) burst.bytes += static_cast<char>('0' + Pick(10));
    } else if ((roll -= 7) < 0) {
      burst.what = "backspace";
      if (Chance(50)) {
        burst.keys.assign(static_cast<std::size_t>(1 + Pick(3)), "BSpace");
      } else {
        burst.bytes.assign(static_cast<std::size_t>(1 + Pick(3)), '\b');
      }
    } else if ((roll -= 4) < 0) {
      burst.what = "paste";
      static const char kText[] = "abcxyzQWE -+.,;:!?/()'\"\t";
      int digits = 0;
      for (int n = 6 + Pick(11); n > 0; --n) {
        if (digits < 3 && Chance(15)) {
          burst.bytes += static_cast<char>('0' + Pick(10));
          ++digits;
        } else if (Chance(5)) {
          burst.bytes += Utf8Piece();
        } else if (Chance(3)) {
          burst.bytes += '\r';
        } else {
          burst.bytes += kText[Pick(static_cast<int>(sizeof kText) - 1)];
        }
      }
      if (Chance(30)) burst.bytes = "\x1b[200~" + burst.bytes + "\x1b[201~";
    } else if ((roll -= 4) < 0) {
      static const std::pair<const char*, const char*> kSplit[] = {
          {"\x1b", "[A"}, {"\x1b[1", "5~"}, {"\xe2\x82", "\xac"}, {"\r", "\n"},
          {"\x1bO", "P"}, {"\x1b", "\x1b"}, {"5", "\x1b[B"},
      };
      const auto& [first, second] = OneOf(kSplit);
      burst.what = "split";
      burst.bytes = first;
      burst.later = second;
      burst.pause = std::chrono::milliseconds(Pick(61));
    } else if ((roll -= 9) < 0) {
      burst = CheckedAnswer();
    } else if ((roll -= 3) < 0) {
      burst = LongRun();
    } else {
      // The break, only now that the program waits with nothing left to do.
      ++breaks_;
      const int how = Pick(10);
      if (how < 6) {
        burst.what = "the quit key";
        burst.keys = {"C-\\"};
      } else {
        burst.signal = how < 8 ? SIGINT : SIGQUIT;
        burst.what = how < 8 ? "SIGINT" : "SIGQUIT";
      }
      // Passes the title like any key; refused at a prompt, which stays.
      burst.next = field_.prompt == Prompt::kTitle ? Prompt::kTapeType : field_.prompt;
    }
    if (burst.keys.empty() && burst.bytes.empty() && burst.signal == 0) burst.bytes = " ";
    return burst;
  }

  std::mt19937 random_;
  std::unique_ptr<TmuxSession> session_;
  int pid_ = 0;
  std::vector<std::string> rows_;
  Field field_;
  // Upper bounds on what the field holds since it was last known empty.
  int pending_digits_ = 0;
  int significant_ = 0;
  std::deque<std::string> trail_;
  int bursts_ = 0, breaks_ = 0, answers_ = 0, runs_ = 0;
};

TEST(Soak, RandomInputNeverBreaksTheProgram) {
  unsigned seed = kDefaultSeed;
  if (const char* chosen = std::getenv("QUILLMERE_SOAK_SEED"))
    seed = std::strtoul(chosen, nullptr, 0);
  SCOPED_TRACE("seed " + std::to_string(seed) + " (QUILLMERE_SOAK_SEED repeats it)");
  Soak soak(seed);
  soak.Run();
}

}  // namespace
}  // namespace quillmere
