/*
 * Makes seeded pseudo-random terminal input for the soak test, fitted to the prompt the screen
 * shows, and records what that input should lead to when this is known. The screen rows go to
 * Next, which draws a kind by weight and passes it to Make; Make fills a Burst itself or through a
 * helper. FieldOf reads the current prompt and input column back from the rows, and CheckedAnswer
 * and LongRun build on it to predict the next prompt and a text to look for. The free functions
 * PotentialDigits and MayPressEnter work the other way, estimating what given bytes could type.
 * The generator is the only state kept between calls, and the number of draws depends on the
 * screen, so a seed repeats its bursts only if the same screens come in the same order.
 */
#include "tests/soak/bursts.h"

#include <signal.h>

#include <string>
#include <utility>
#include <vector>

#include "model/counter_model.h"
#include "tests/worked_examples.h"

namespace quillmere::test {
namespace {

// The latest prompt first: earlier ones stay on the screen above later ones.
struct PromptText {
  Prompt prompt;
  // Trailing blanks matter: FieldOf takes the end of this text as the place where the input
  // begins.
  std::string_view text;
};
constexpr PromptText kPrompts[] = {
    {Prompt::kCounter, "               Enter counter "},
    {Prompt::kHourCounter, ", Enter New Value or C/R "},
    {Prompt::kSpeed, "Enter Tape Speed - 2 for SP, 4 for EP or LP, or 6 for SLP : "},
    {Prompt::kTapeType, "Enter tape type (T-60, T-120, T-180) : T-"},
};

// The text that follows `label` on the first row that has it, up to `end`.
std::string After(const std::vector<std::string>& rows, std::string_view label,
                  std::string_view end) {
  for (const std::string& row : rows) {
    const std::size_t at = row.find(label);
    if (at == std::string::npos) continue;
    const std::size_t from = at + label.size();
    // If `end` does not follow, find gives npos and the count becomes huge, which substr cuts to
    // the rest of the row.
    return row.substr(from, row.find(end, from) - from);
  }
  return "";
}

std::string Trim(std::string text) {
  // On a text of blanks only, npos erases everything here, and the next line then computes npos +
  // 1 = 0 and erases from the start of an empty string, which is allowed.
  text.erase(0, text.find_first_not_of(' '));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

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

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kControlBytes: return "control bytes";
    case Kind::kKeys: return "keys";
    case Kind::kKnownSequence: return "known sequence";
    case Kind::kUnknownSequence: return "unknown sequence";
    case Kind::kRandomBytes: return "random bytes";
    case Kind::kCutOff: return "cut-off sequence";
    case Kind::kUtf8: return "UTF-8";
    case Kind::kDigits: return "digits";
    case Kind::kBackspace: return "backspace";
    case Kind::kPaste: return "paste";
    case Kind::kSplit: return "split";
    case Kind::kAnswer: return "answer";
    case Kind::kLongRun: return "long run";
    case Kind::kBreak: return "break";
  }
  return "unknown";
}

Field FieldOf(const std::vector<std::string>& rows) {
  // The prompts are the outer loop, so their order in the table decides, not their position on the
  // screen: a speed prompt wins over the tape type prompt still standing above it.
  for (const PromptText& p : kPrompts) {
    for (const std::string& row : rows) {
      const std::size_t at = row.find(p.text);
      if (at != std::string::npos) {
        // Columns count from 1. The counter prompt at offset 0 is 15 blanks and 14 characters
        // long, so its field starts at column 30.
        return {p.prompt, static_cast<int>(at + p.text.size()) + 1};
      }
    }
  }
  // Tested last because the title line can stay on the screen above later prompts. The title has
  // no field, hence column 0.
  if (!rows.empty() && rows[0].starts_with("VHS Quillmere")) return {Prompt::kTitle, 0};
  return {};
}

std::vector<int> PotentialDigits(std::string_view bytes) {
  std::vector<int> digits;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // An ESC before any other byte is passed over alone, so in ESC 1 the 1 still counts as a
    // digit.
    if (b == 0x1b && i + 1 < bytes.size() && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      const bool ss3 = bytes[i + 1] == 'O';
      std::size_t j = i + 2;
      while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x3f) ++j;
      // A sequence cut short swallows the rest of the bytes; digits found before it are kept.
      if (j == bytes.size()) break;
      // The keypad sends p to y for 0 to 9, so ESC O y gives 'y' - 'p' = 9.
      if (ss3 && bytes[j] >= 'p' && bytes[j] <= 'y') digits.push_back(bytes[j] - 'p');
      // A proper final byte is consumed with its sequence. Any other byte is left for the next
      // round, hence j - 1 before the loop's increment: in ESC [ ESC O p the second ESC breaks off
      // the first sequence and starts its own, which yields 0.
      i = bytes[j] >= 0x40 && bytes[j] <= 0x7e ? j : j - 1;
      continue;
    }
    if (b >= '0' && b <= '9') digits.push_back(b - '0');
  }
  return digits;
}

// Errs towards yes: any ESC O counts, even ESC O P, since the byte that completes it is not looked
// at.
bool MayPressEnter(std::string_view bytes) {
  return bytes.find_first_of("\r\n") != std::string_view::npos ||
         bytes.find("\x1bO") != std::string_view::npos;  // the keypad's Enter, ESC O M
}

// Leaves `next` and `shown` unset; callers that know the outcome fill them in.
Burst Answer(std::string digits) {
  Burst burst;
  burst.what = "answer " + (digits.empty() ? std::string("(none)") : digits);
  burst.bytes = digits + "\r";
  burst.definite = true;
  return burst;
}

Burst BurstMaker::Next(const std::vector<std::string>& rows) {
  int roll = Pick(100);
  for (const KindWeight& weight : kKindWeights) {
    // Each weight takes its own slice of 0 to 99. With the first weights 13 and 6, a roll of 15
    // goes to 2 and then to -4, so rolls 13 to 18 pick the second kind.
    if ((roll -= weight.percent) < 0) return Make(weight.kind, rows);
  }
  return Make(Kind::kBreak, rows);  // the weights add up to 100: never reached
}

Burst BurstMaker::Make(Kind kind, const std::vector<std::string>& rows) {
  const Field field = FieldOf(rows);
  Burst burst;
  switch (kind) {
    case Kind::kControlBytes: {
      burst.what = "control bytes";
      burst.bytes = ControlBytes(1 + Pick(4));
      break;
    }
    case Kind::kKeys: {
      static const char* const kKeys[] = {
          "Up",      "Down", "Left", "Right",   "Home",     "End",    "PPage",
          "NPage",   "IC",   "DC",   "BTab",    "Tab",      "Escape", "Space",
          "F1",      "F5",   "F10",  "F11",     "F12",      "C-Up",   "S-Left",
          "M-Right", "M-a",  "M-z",  "M-Enter", "M-BSpace", "C-F3",   "S-F8",
      };
      burst.what = "keys";
      for (int n = 1 + Pick(2); n > 0; --n) burst.keys.emplace_back(OneOf(kKeys));
      break;
    }
    case Kind::kKnownSequence: {
      // A hex escape takes in every hex digit after it, so ESC 1 is written as two adjacent
      // literals; in one literal it would read as the single escape 0x1b1.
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
      break;
    }
    case Kind::kUnknownSequence: {
      burst = UnknownSequence();
      break;
    }
    case Kind::kRandomBytes: {
      burst.what = "random bytes";
      for (int n = 1 + Pick(6); n > 0; --n) {
        int b = Pick(256);
        // 0x1c is the break key's byte and may not appear in other bursts, so 0x9c, the same byte
        // with the high bit set, goes out in its place.
        if (b == 0x1c) b = 0x9c;
        burst.bytes += static_cast<char>(b);
      }
      break;
    }
    case Kind::kCutOff: {
      static const char* const kCut[] = {
          "\x1b[",  "\x1b[1;5", "\x1bO",        "\x1b", "\x1b]2;never ended", "\x1bP", "\x1b\x1b",
          "\x1b[[", "\xe2\x82", "\xf0\x9f\x98", "\xc3", "\x1b\xc3",
      };
      static const char kCutters[] = {'\x01', '\x80', '\x1b', 'a', ' ', '\x7f', '\xc3'};
      burst.what = "cut-off sequence";
      burst.bytes = OneOf(kCut);
      // The added byte may complete the sequence or spoil it: after E2 82, 0x80 makes the valid
      // character U+2080, while 'a' leaves the character broken.
      if (Chance(50)) burst.bytes += OneOf(kCutters);
      break;
    }
    case Kind::kUtf8: {
      burst.what = "UTF-8";
      for (int n = 1 + Pick(3); n > 0; --n) burst.bytes += Utf8Piece();
      break;
    }
    case Kind::kDigits: {
      burst.what = "digits";
      for (int n = 1 + Pick(3); n > 0; --n) burst.bytes += static_cast<char>('0' + Pick(10));
      break;
    }
    case Kind::kBackspace: {
      burst.what = "backspace";
      // Backspace comes in two forms, tmux's own key and the raw byte 0x08, so that both are
      // exercised.
      if (Chance(50)) {
        burst.keys.assign(static_cast<std::size_t>(1 + Pick(3)), "BSpace");
      } else {
        burst.bytes.assign(static_cast<std::size_t>(1 + Pick(3)), '\b');
      }
      break;
    }
    case Kind::kPaste: {
      burst = Paste();
      break;
    }
    case Kind::kSplit: {
      static const std::pair<const char*, const char*> kSplit[] = {
          {"\x1b", "[A"}, {"\x1b[1", "5~"}, {"\xe2\x82", "\xac"}, {"\r", "\n"},
          {"\x1bO", "P"}, {"\x1b", "\x1b"}, {"5", "\x1b[B"},
      };
      const auto& [first, second] = OneOf(kSplit);
      burst.what = "split";
      burst.bytes = first;
      burst.later = second;
      // From 0 to 60 ms, so the two halves may be read together or apart. Joined, E2 82 and AC are
      // U+20AC; a long enough gap can make a lone ESC count as a key.
      burst.pause = std::chrono::milliseconds(Pick(61));
      break;
    }
    case Kind::kAnswer: {
      burst = CheckedAnswer(rows);
      break;
    }
    case Kind::kLongRun: {
      burst = LongRun(rows);
      break;
    }
    case Kind::kBreak: {
      burst = Break(field.prompt);
      break;
    }
  }
  // Set after the switch because several cases replace the whole burst, and the helpers leave
  // `kind` at its default.
  burst.kind = kind;
  // Keeps the rule that a burst sends at least one key, byte or signal.
  if (burst.keys.empty() && burst.bytes.empty() && burst.signal == 0) burst.bytes = " ";
  return burst;
}

Burst BurstMaker::UnknownSequence() {
  Burst burst;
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
    // Up to six parameter bytes, 0x30 to 0x3f. With none, and no intermediate, the result can
    // happen to be a known sequence such as ESC [ A.
    for (int n = Pick(7); n > 0; --n) burst.bytes += "0123456789;:<=>?"[Pick(16)];
    if (Chance(30)) burst.bytes += static_cast<char>(0x20 + Pick(16));
    // The final byte runs from 0x40 to 0x7e; Pick(63) stops short of DEL, 0x7f, which cannot end a
    // control sequence.
    burst.bytes += static_cast<char>(0x40 + Pick(63));
  }
  return burst;
}

Burst BurstMaker::Paste() {
  Burst burst;
  burst.what = "paste";
  static const char kText[] = "abcxyzQWE -+.,;:!?/()'\"\t";
  int digits = 0;
  for (int n = 6 + Pick(11); n > 0; --n) {
    // At most three digits per paste keep any reading it types short. The chances are tried in
    // turn, so the later ones apply only to what the earlier ones leave over.
    if (digits < 3 && Chance(15)) {
      burst.bytes += static_cast<char>('0' + Pick(10));
      ++digits;
    } else if (Chance(5)) {
      burst.bytes += Utf8Piece();
    } else if (Chance(3)) {
      burst.bytes += '\r';
    } else {
      // The 1 taken off leaves out the literal's closing NUL.
      burst.bytes += kText[Pick(static_cast<int>(sizeof kText) - 1)];
    }
  }
  // The digits in these bracketed paste markers are sequence parameters, which PotentialDigits
  // skips, so they do not add to the three above.
  if (Chance(30)) burst.bytes = "\x1b[200~" + burst.bytes + "\x1b[201~";
  return burst;
}

Burst BurstMaker::Break(Prompt prompt) {
  Burst burst;
  // The break, only now that the program waits with nothing left to do.
  const int how = Pick(10);
  // Six in ten breaks are the key, two SIGINT and two SIGQUIT. Either a key or a signal is set,
  // not both.
  if (how < 6) {
    burst.what = "the quit key";
    burst.keys = {"C-\\"};
  } else {
    burst.signal = how < 8 ? SIGINT : SIGQUIT;
    burst.what = how < 8 ? "SIGINT" : "SIGQUIT";
  }
  // Passes the title like any key; refused at a prompt, which stays.
  burst.next = prompt == Prompt::kTitle ? Prompt::kTapeType : prompt;
  return burst;
}

// Starting from the title, answering the prompt named in `next` each time leads through tape type,
// speed and one-hour counter to the counter prompt.
Burst BurstMaker::ValidAnswer(Prompt prompt) {
  switch (prompt) {
    case Prompt::kTitle: {
      Burst burst;
      burst.what = "a key for the title";
      // One key passes the title, so no carriage return follows. Code that strips the last byte as
      // Enter must leave this burst out, as LongRun does.
      burst.bytes.push_back(' ');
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
      // A bare Enter accepts the one-hour counter shown as the default.
      Burst burst = Answer("");
      burst.next = Prompt::kCounter;
      return burst;
    }
  }
}

Burst BurstMaker::CheckedAnswer(const std::vector<std::string>& rows) {
  const Field field = FieldOf(rows);
  switch (field.prompt) {
    case Prompt::kTitle: return ValidAnswer(field.prompt);
    case Prompt::kTapeType: {
      // Seven in ten answers are right; the rest are split evenly between 180, which has its own
      // message, and values that are refused with the general one. Both leave the prompt where it
      // is.
      const int roll = Pick(100);
      if (roll < 70) return ValidAnswer(field.prompt);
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
      if (Chance(80)) return ValidAnswer(field.prompt);
      static const char* const kWrong[] = {"", "0", "3", "22", "8", "1"};
      Burst burst = Answer(OneOf(kWrong));
      burst.next = Prompt::kSpeed;
      burst.shown = "Error - Respecify";
      return burst;
    }
    case Prompt::kHourCounter: {
      // The default is read from the screen, since it is needed to predict the outcome of an empty
      // answer. From "is  2110 ," this takes " 2110 " and trims it to "2110".
      const std::string standard = Trim(After(rows, "Default 1st Hour Counter is ", ","));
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
      // The closing blank makes the number match whole: "700 " is not found in "7000 ".
      burst.shown = "1st Hour Counter is  " + (value.empty() ? standard : value) + " ";
      return burst;
    }
    case Prompt::kCounter: {
      const std::string tape = After(rows, "Tape Type is ", " ");
      const std::string speed = After(rows, "Tape Speed is ", "    ");
      // The label takes the first of the two blanks before the number, so the search for a double
      // blank passes the second one and stops only after the digits.
      const std::string hour = Trim(After(rows, "1st Hour Counter is ", "  "));
      // Readings with a known number of minutes, for the tape, speed and
      // one-hour counter in effect.
      std::vector<test::WorkedExample> known;
      for (const test::WorkedExample& example : test::kWorkedExamples) {
        if (TapeTypeLabel(example.t) == tape && SpeedLabel(example.s) == speed &&
            std::to_string(example.hour) == hour) {
          known.push_back(example);
        }
      }
      if (!known.empty() && Chance(70)) {
        const test::WorkedExample& example =
            known[static_cast<std::size_t>(Pick(static_cast<int>(known.size())))];
        Burst burst = Answer(std::to_string(example.reading));
        burst.next = Prompt::kCounter;
        burst.shown = "Counter Value of  " + std::to_string(example.reading) + "  is  " +
                      std::to_string(example.minutes) + "  minutes into the tape";
        return burst;
      }
      // Starts at 1 because the counter screen takes a value of zero as the request to end.
      const int reading = 1 + Pick(9999);
      Burst burst = Answer(std::to_string(reading));
      burst.next = Prompt::kCounter;
      // The minutes are not known for a random reading, so the expected text stops before them.
      burst.shown = "Counter Value of  " + std::to_string(reading) + "  is ";
      return burst;
    }
    case Prompt::kUnknown: break;
  }
  // With no known prompt there is nothing to predict: a bare Enter, without `next` or `shown`.
  return Answer("");
}

// The answer typed after enough leading zeros to fill the field, and a
// few digits more that no longer fit and are refused.
Burst BurstMaker::LongRun(const std::vector<std::string>& rows) {
  const Field field = FieldOf(rows);
  Burst burst = CheckedAnswer(rows);
  // The title's burst is a single blank, not digits and Enter, so it cannot be padded.
  if (field.prompt == Prompt::kTitle) return burst;
  const std::string digits = burst.bytes.substr(0, burst.bytes.size() - 1);
  // At column 30 there is room for 51 digits, so 1234 gets 47 zeros before it. The answer must not
  // be longer than the room, or the unsigned subtraction would wrap around. An empty answer
  // becomes zeros only.
  std::string run(static_cast<std::size_t>(field.Room()) - digits.size(), '0');
  run += digits;
  // The extra digits are 1 to 9, so one that was wrongly accepted would change the value, and the
  // outcome taken over from CheckedAnswer could fail to appear.
  for (int extra = 1 + Pick(4); extra > 0; --extra) run += static_cast<char>('1' + Pick(9));
  burst.what = "long run of " + std::to_string(run.size()) + " digits, " + burst.what;
  burst.bytes = run + "\r";
  return burst;
}

std::string BurstMaker::ControlBytes(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    // Draws 0 to 31 are the control bytes themselves, NUL and ESC included; 32 stands for DEL.
    int b = Pick(33);
    if (b == 32) b = 0x7f;
    if (b == 0x1c) b = 0x1d;  // the break key's byte is sent on its own
    bytes += static_cast<char>(b);
  }
  return bytes;
}

std::string BurstMaker::Utf8Piece() {
  // The last piece is split into two literals so that its 'a' is not read as part of the hex
  // escape.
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

}  // namespace quillmere::test
