#include "host/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {
namespace {

using namespace std::literals;

// Octal escapes below: "\033" is ESC and, unlike "\x1b", never swallows a
// following digit or letter.
KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }
const KeyResult kU = Ext(kUnknownKey);

struct Case {
  std::string_view bytes;
  std::vector<KeyResult> keys;
};

// Feeds each burst, then tells the decoder the line went quiet.
std::vector<KeyResult> Decode(std::initializer_list<std::string_view> bursts) {
  KeyDecoder decoder;
  std::vector<KeyResult> keys;
  for (std::string_view burst : bursts) {
    for (char b : burst) decoder.Feed(static_cast<unsigned char>(b), keys);
    decoder.Quiet(keys);
    EXPECT_FALSE(decoder.Pending());
  }
  return keys;
}

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(Decode({c.bytes}), c.keys) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(KeyDecoder, EnterAndBackspaceWhicheverByteIsSent) {
  ExpectCases({
      {"\r", {"\r"}},
      {"\n", {"\r"}},
      {"\r\n", {"\r"}},  // one Enter sent as a pair
      {"\n\r", {"\r", "\r"}},
      {"\r\r", {"\r", "\r"}},
      {"\r\r\n", {"\r", "\r"}},
      {"\r\n\n", {"\r", "\r"}},
      {"1\r\n2", {"1", "\r", "2"}},
      {"\r\033[A\n", {"\r", Ext(72), "\r"}},  // only an LF right after the CR pairs
      {"\x7f", {"\b"}},
      {"\b", {"\b"}},
      {"\b\x7f", {"\b", "\b"}},
  });
  // Pressed apart, a CR and an LF are two keys.
  EXPECT_EQ(Decode({"\r", "\n"}), (std::vector<KeyResult>{"\r", "\r"}));
}

TEST(KeyDecoder, CursorAndEditingKeysInEachMode) {
  ExpectCases({
      // Normal cursor mode (xterm, tmux, the Linux console).
      {"\033[A", {Ext(72)}},
      {"\033[B", {Ext(80)}},
      {"\033[C", {Ext(77)}},
      {"\033[D", {Ext(75)}},
      {"\033[H", {Ext(71)}},
      {"\033[F", {Ext(79)}},
      // Application cursor mode.
      {"\033OA", {Ext(72)}},
      {"\033OB", {Ext(80)}},
      {"\033OC", {Ext(77)}},
      {"\033OD", {Ext(75)}},
      {"\033OH", {Ext(71)}},
      {"\033OF", {Ext(79)}},
      // VT220 editing keypad: tmux, screen and the console use 1 and 4,
      // rxvt 7 and 8 for Home and End.
      {"\033[1~", {Ext(71)}},
      {"\033[7~", {Ext(71)}},
      {"\033[4~", {Ext(79)}},
      {"\033[8~", {Ext(79)}},
      {"\033[2~", {Ext(82)}},
      {"\033[3~", {Ext(83)}},
      {"\033[5~", {Ext(73)}},
      {"\033[6~", {Ext(81)}},
      {"\033[Z", {Ext(15)}},  // Shift+Tab
      {"1\033[B2", {"1", Ext(80), "2"}},
      {"\033[A\033[A\033OB", {Ext(72), Ext(72), Ext(80)}},
  });
}

TEST(KeyDecoder, FunctionKeysAcrossTerminals) {
  struct Key {
    int scan;
    std::vector<std::string_view> forms;
  };
  const Key keys[] = {
      // SS3 (xterm, tmux), VT220 tilde (rxvt), the Linux console's [[.
      {59, {"\033OP", "\033[11~", "\033[[A"}},
      {60, {"\033OQ", "\033[12~", "\033[[B"}},
      {61, {"\033OR", "\033[13~", "\033[[C"}},
      {62, {"\033OS", "\033[14~", "\033[[D"}},
      {63, {"\033[15~", "\033[[E"}},
      {64, {"\033[17~"}},
      {65, {"\033[18~"}},
      {66, {"\033[19~"}},
      {67, {"\033[20~"}},
      {68, {"\033[21~"}},
      {133, {"\033[23~"}},
      {134, {"\033[24~"}},
  };
  for (const Key& key : keys) {
    for (std::string_view form : key.forms) {
      EXPECT_EQ(Decode({form}), std::vector<KeyResult>{Ext(key.scan)})
          << testing::PrintToString(std::string(form));
    }
  }
}

TEST(KeyDecoder, ModifiersLeaveTheKeyAsItIs) {
  ExpectCases({
      {"\033[1;5A", {Ext(72)}},    // xterm Ctrl+Up
      {"\033[1;2H", {Ext(71)}},    // Shift+Home
      {"\033[1;2P", {Ext(59)}},    // Shift+F1
      {"\033[1;8S", {Ext(62)}},    // Ctrl+Alt+Shift+F4
      {"\033[15;5~", {Ext(63)}},   // Ctrl+F5
      {"\033[24;2~", {Ext(134)}},  // Shift+F12
      {"\033[3;3~", {Ext(83)}},    // Alt+Delete
      {"\033[1;5:1A", {Ext(72)}},  // with an event type after a colon
      {"\033O2P", {Ext(59)}},      // older xterm: the modifier in SS3
      {"\033[a", {Ext(72)}},       // rxvt Shift+Up
      {"\033Od", {Ext(75)}},       // rxvt Ctrl+Left
      {"\033[3^", {Ext(83)}},      // rxvt Ctrl+Delete
      {"\033[2$", {Ext(82)}},      // rxvt Shift+Insert
      {"\033[5@", {Ext(73)}},      // rxvt Ctrl+Shift+Page Up
      {"\033\033[A", {Ext(72)}},   // Alt as an extra ESC
      {"\033\033OP", {Ext(59)}},
      {"\033\033[15~", {Ext(63)}},
  });
}

TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
  ExpectCases({
      {"\033Op\033Oy", {"0", "9"}},
      {"\033Oj\033Ok\033Ol\033Om\033On\033Oo", {"*", "+", ",", "-", ".", "/"}},
      {"\033OM", {"\r"}},  // keypad Enter
      {"\033OX", {"="}},
  });
}

TEST(KeyDecoder, UnknownOrCutOffSequenceIsOneKeyWithoutCharacter) {
  ExpectCases({
      {"\033[E", {kU}},
      {"\033[G", {kU}},
      {"\033OE", {kU}},  // keypad 5
      {"\033[1;5E", {kU}},
      {"\033[99~", {kU}},
      {"\033[~", {kU}},
      {"\033[16~", {kU}},
      {"\033[x", {kU}},
      {"\033[12;40R", {kU}},   // a cursor position report, not Shift+F3
      {"\033[?1;2c", {kU}},    // a device attributes reply
      {"\033[<0;3;4M", {kU}},  // a mouse report
      {"\033[1 q", {kU}},      // an intermediate byte
      {"\033[[F", {kU}},
      {"\033[[1", {kU}},
      {"\033[99999999999~", {kU}},
      // Cut off at the quiet moment.
      {"\033[1", {kU}},
      {"\033[1;5", {kU}},
      {"\033O5", {kU}},
      {"\033[[", {kU}},
      {"\033\033[", {kU}},
      // Cut off by a byte that cannot continue it; that byte starts afresh.
      {"\033[1\r", {kU, "\r"}},
      {"\033[\033[A", {kU, Ext(72)}},
      {"\033O\0337", {kU, Ext(126)}},  // then Alt+7
      {"\033[1;\xc3\xa9", {kU, "\xe9"}},
      {"\033[[\t", {kU, "\t"}},
      {"\033[2\x7f", {kU, "\b"}},
  });
}

TEST(KeyDecoder, LongSequenceStaysOneKeyAndHoldsLittle) {
  KeyDecoder decoder;
  std::vector<KeyResult> keys;
  decoder.Feed(0x1b, keys);
  decoder.Feed('[', keys);
  for (int i = 0; i < 10'000; ++i) decoder.Feed(i % 7 == 0 ? ';' : '1', keys);
  EXPECT_LE(decoder.PendingBytes(), kMaxSequence);
  decoder.Feed('A', keys);  // would be Up, had it not been cut short
  decoder.Feed('7', keys);
  EXPECT_EQ(keys, (std::vector<KeyResult>{kU, "7"}));
  EXPECT_FALSE(decoder.Pending());

  // A sequence exactly as long as the bound is still read whole.
  std::string longest = "\033[1";
  while (longest.size() < kMaxSequence - 1) longest += ';';
  longest += 'A';
  ASSERT_EQ(longest.size(), kMaxSequence);
  EXPECT_EQ(Decode({longest}), std::vector<KeyResult>{Ext(72)});
}

TEST(KeyDecoder, LoneEscapeAltAndEscapeEscape) {
  ExpectCases({
      {"\033", {"\x1b"}},
      {"\033\033", {Ext(kAltEscapeKey)}},
      {"\033\033\033", {Ext(kAltEscapeKey), "\x1b"}},
      {"\033\033x", {Ext(kAltEscapeKey), "x"}},
      {"\0331", {Ext(120)}},
      {"\0339", {Ext(128)}},
      {"\0330", {Ext(129)}},
      {"\033-", {Ext(130)}},
      {"\033=", {Ext(131)}},
      {"\033[", {Ext(26)}},
      {"\033]", {Ext(27)}},
      {"\033;", {Ext(39)}},
      {"\033'", {Ext(40)}},
      {"\033`", {Ext(41)}},
      {"\033\\", {Ext(43)}},
      {"\033,", {Ext(51)}},
      {"\033.", {Ext(52)}},
      {"\033/", {Ext(53)}},
      {"\033\x7f", {Ext(14)}},
      {"\033\b", {Ext(14)}},  // Alt+Backspace
      {"\033\r", {Ext(28)}},
      {"\033\t", {Ext(165)}},
      {"\033O", {Ext(24)}},
      {"\033P", {Ext(25)}},  // Alt+Shift+O and P, alone
      {"\033!", {kU}},
      {"\033\x01", {kU}},
      {"\033 ", {kU}},
      {"\033\0"sv, {kU}},
      {"\033\xc3\xa9", {kU}},      // Alt with a character is one key
      {"\033\x80", {"\x1b", kU}},  // not with a broken byte
      {"\033a7", {Ext(30), "7"}},
  });
  // Escape pressed twice, or with keys after a pause, stays Escape.
  EXPECT_EQ(Decode({"\033", "\033"}), (std::vector<KeyResult>{"\x1b", "\x1b"}));
  EXPECT_EQ(Decode({"\033", "[A"}), (std::vector<KeyResult>{"\x1b", "[", "A"}));
}

// The quiet time, at just under and just over its 30 ms: bytes that come
// within it of the one before belong together; once it has passed, what is
// held counts as typed.
TEST(KeyDecoder, QuietTimeEndsWhatIsHeld) {
  constexpr std::chrono::nanoseconds kUnder = 29'999'999ns, kLimit = 30ms;
  struct Byte {
    std::chrono::nanoseconds at;
    char byte;
  };
  struct TimedCase {
    const char* name;
    std::vector<Byte> bytes;
    std::chrono::nanoseconds now;  // told at the end
    std::vector<KeyResult> keys;
  };
  const TimedCase cases[] = {
      {"Escape, not yet", {{0ns, '\033'}}, kUnder, {}},
      {"Escape", {{0ns, '\033'}}, kLimit, {"\033"}},
      {"Alt+[ not yet", {{0ns, '\033'}, {1ms, '['}}, 1ms + kUnder, {}},
      {"Alt+[", {{0ns, '\033'}, {1ms, '['}}, 1ms + kLimit, {Ext(26)}},
      {"a sequence cut off", {{0ns, '\033'}, {0ns, '['}, {0ns, '1'}}, kLimit, {kU}},
      {"a slow sequence is still one key",
       {{0ns, '\033'}, {kUnder, '['}, {2 * kUnder, 'A'}},
       2 * kUnder,
       {Ext(72)}},
      {"Escape then [", {{0ns, '\033'}, {kLimit, '['}}, kLimit, {"\033", "["}},
      {"a UTF-8 character cut off", {{0ns, '\xc3'}}, kLimit, {kU}},
      {"CR LF within the time: one Enter", {{0ns, '\r'}, {kUnder, '\n'}}, kLimit, {"\r"}},
      {"CR, then LF after it: two", {{0ns, '\r'}, {kLimit, '\n'}}, kLimit, {"\r", "\r"}},
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyResult> keys;
    for (const Byte& b : c.bytes) decoder.Feed(static_cast<unsigned char>(b.byte), b.at, keys);
    decoder.Advance(c.now, keys);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

// The decoder asks for time only while it holds something to finish.
TEST(KeyDecoder, DeadlineOnlyWhileSomethingIsHeld) {
  struct DeadlineCase {
    std::string_view bytes;  // all at 1 s
    std::optional<std::chrono::nanoseconds> deadline;
  };
  const DeadlineCase cases[] = {
      {"", std::nullopt},       {"5", std::nullopt},     {"\r\n", std::nullopt},
      {"\033[A", std::nullopt}, {"\r", 1s + 30ms},       {"\033", 1s + 30ms},
      {"\033[1;5", 1s + 30ms},  {"\xe2\x82", 1s + 30ms}, {"\033]0;title", 1s + 30ms},
  };
  for (const DeadlineCase& c : cases) {
    KeyDecoder decoder;
    std::vector<KeyResult> keys;
    for (char b : c.bytes) decoder.Feed(static_cast<unsigned char>(b), 1s, keys);
    EXPECT_EQ(decoder.Deadline(), c.deadline) << testing::PrintToString(c.bytes);
  }
}

TEST(KeyDecoder, AltWithLettersGivesThePcScanCodes) {
  // The PC keyboard's scan codes for A to Z, from its key layout.
  constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  for (int i = 0; i < 26; ++i) {
    for (char letter : {static_cast<char>('a' + i), static_cast<char>('A' + i)}) {
      const std::string bytes = {'\033', letter};
      EXPECT_EQ(Decode({bytes}), std::vector<KeyResult>{Ext(kLetterScan[i])}) << letter;
    }
  }
}

TEST(KeyDecoder, ValidUtf8) {
  ExpectCases({
      {"\xc3\xa9", {"\xe9"}},  // é
      {"\xc2\x80", {"\x80"}},
      {"\xc3\xbf", {"\xff"}},  // the ends of the byte range
      {"\xc2\xa0x", {"\xa0", "x"}},
      {"\xc4\x80", {kU}},      // U+0100, past a byte
      {"\xe2\x82\xac", {kU}},  // €
      {"\xef\xbf\xbf", {kU}},
      {"\xe0\xa0\x80", {kU}},      // the ends of three bytes
      {"\xf0\x9f\x98\x80", {kU}},  // an emoji
      {"\xf4\x8f\xbf\xbf", {kU}},  // U+10FFFF
      {"a\xc3\xa9\xe2\x82\xac"
       "b",
       {"a", "\xe9", kU, "b"}},
  });
}

TEST(KeyDecoder, InvalidUtf8IsOneKeyPerMaximalPiece) {
  // Unicode's examples of U+FFFD for maximal subparts: each replacement
  // character there is one kU here, and nothing valid is lost.
  ExpectCases({
      {"a\xF1\x80\x80\xE1\x80\xC2"
       "b\x80"
       "c\x80\xBF"
       "d",
       {"a", kU, kU, kU, "b", kU, "c", kU, kU, "d"}},
      {"\xC0\xAF\xE0\x80\xBF\xF0\x81\x82"
       "A",
       {kU, kU, kU, kU, kU, kU, kU, kU, "A"}},
      {"\xED\xA0\x80\xED\xBF\xBF\xED\xAF"
       "A",
       {kU, kU, kU, kU, kU, kU, kU, kU, "A"}},
      {"\xF4\x91\x92\x93\xFF"
       "A\x80\xBF"
       "B",
       {kU, kU, kU, kU, kU, "A", kU, kU, "B"}},
      {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF"
       "A",
       {kU, kU, kU, kU, "A"}},
      // Truncated at the quiet moment.
      {"\xe2\x82", {kU}},
      {"\xf0\x9f\x98", {kU}},
      {"a\xc3", {"a", kU}},
      {"\xc3\033[A", {kU, Ext(72)}},
      {"\xc3\r\n", {kU, "\r"}},
  });
  EXPECT_EQ(Decode({"\xc3", "\xa9"}), (std::vector<KeyResult>{kU, kU}));
}

TEST(KeyDecoder, PasteAndTerminalStrings) {
  ExpectCases({
      {"2110\r", {"2", "1", "1", "0", "\r"}},
      {"\033[200~12\r\n34\033[201~", {"1", "2", "\r", "3", "4"}},
      {"\033[200~\033[201~", {}},
      {"\033[200~x", {"x"}},
      // OSC ends with BEL or ST, DCS with ST; neither is a key.
      {"\033]11;rgb:0000/0000/0000\a7", {"7"}},
      {"\033]0;a title\033\\7", {"7"}},
      {"\033P1$r0m\033\\", {}},
      {"\033_x\033\\\033^y\033\\\033Xz\033\\", {}},
      // A string cut off is one key, and what cut it counts.
      {"\033]abc\033[A", {kU, Ext(72)}},
      {"\033]abc", {kU}},
      {"\033]abc\033", {kU}},
  });
  std::string long_title = "\033]2;" + std::string(1000, 'x') + "\a";
  EXPECT_EQ(Decode({long_title + "5"}), std::vector<KeyResult>{"5"});
}

TEST(KeyDecoder, ControlKeysAreOrdinaryBytes) {
  ExpectCases({
      {"\x03", {"\x03"}},
      {"\x1a", {"\x1a"}},
      {"\x13", {"\x13"}},  // Ctrl+C Z S
      {"\x11", {"\x11"}},
      {"\x16", {"\x16"}},
      {"\t", {"\t"}},  // Ctrl+Q V, Tab
      {"\0"sv, {Ext(kNulKey)}},
      {"\0\0"sv, {Ext(kNulKey), Ext(kNulKey)}},
  });
  // Every byte on its own is exactly one key of its expected kind.
  for (int b = 0; b < 256; ++b) {
    KeyResult expected;
    if (b == 0)
      expected = Ext(kNulKey);
    else if (b == '\r' || b == '\n')
      expected = "\r";
    else if (b == '\b' || b == 0x7f)
      expected = "\b";
    else if (b < 0x80)
      expected = KeyResult(1, static_cast<char>(b));  // ESC too, alone
    else
      expected = kU;
    EXPECT_EQ(Decode({std::string(1, static_cast<char>(b))}), std::vector<KeyResult>{expected})
        << b;
  }
}

bool IsKeyResult(const KeyResult& key) {
  return (key.size() == 1 && key[0] != '\0') || (key.size() == 2 && key[0] == '\0');
}

TEST(KeyDecoder, RandomBytesGiveValidKeysAndNeverHoldMuch) {
  // Bytes that start, continue and end sequences, weighted to meet each other.
  const std::string alphabet =
      "\033\033\033[[O]P\\~;;1234567ABDPZa~$^\a\r\n\x7f\0"s
      "\x80\xbf\xc3\xe2\xf0\xf4\xed\xff";
  std::mt19937 random(20240607);
  for (int stream = 0; stream < 3000; ++stream) {
    KeyDecoder decoder;
    std::vector<KeyResult> keys;
    const int length = static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(
          random() % 4 == 0 ? random() % 256 : alphabet[random() % alphabet.size()]);
      decoder.Feed(byte, keys);
      ASSERT_LE(decoder.PendingBytes(), kMaxSequence);
      ASSERT_EQ(decoder.Pending(), decoder.PendingBytes() > 0);
      if (random() % 16 == 0) {
        const std::size_t before = keys.size();
        decoder.Quiet(keys);
        ASSERT_FALSE(decoder.Pending());
        ASSERT_LE(keys.size(), before + 1);  // what was held is one key at most
      }
    }
    decoder.Quiet(keys);
    ASSERT_FALSE(decoder.Pending());
    ASSERT_LE(keys.size(), static_cast<std::size_t>(length));  // each key takes a byte
    for (const KeyResult& key : keys) ASSERT_TRUE(IsKeyResult(key)) << stream;
    // Whatever came before, the decoder is ready for the next key.
    keys.clear();
    for (char b : "\033[B7"s) decoder.Feed(static_cast<unsigned char>(b), keys);
    EXPECT_EQ(keys, (std::vector<KeyResult>{Ext(80), "7"})) << stream;
  }
}

TEST(KeyDecoder, KeysInARowDecodeAsEachDoesAlone) {
  // Pieces that end themselves, or (quiet) need the line to go quiet after.
  struct Piece {
    std::string_view bytes;
    KeyResult key;
    bool quiet;
  };
  const Piece pieces[] = {
      {"7", "7", false},
      {"\r", "\r", true},
      {"\n", "\r", false},
      {"\x7f", "\b", false},
      {"\0"sv, Ext(kNulKey), false},
      {"\033", "\x1b", true},
      {"\033\033", Ext(1), true},
      {"\033x", Ext(45), false},
      {"\033[", Ext(26), true},
      {"\033[A", Ext(72), false},
      {"\033OB", Ext(80), false},
      {"\033[1;5C", Ext(77), false},
      {"\033[21~", Ext(68), false},
      {"\033[[E", Ext(63), false},
      {"\033\033[D", Ext(75), false},
      {"\033[E", kU, false},
      {"\033[1;", kU, true},
      {"\033]0;t\a", "", false},
      {"\xc3\xa9", "\xe9", false},
      {"\xe2\x82\xac", kU, false},
      {"\x80", kU, false},
      {"\xe2\x82", kU, true},
      {"\033Op", "0", false},
  };
  std::mt19937 random(7);
  for (int stream = 0; stream < 2000; ++stream) {
    KeyDecoder decoder;
    std::vector<KeyResult> keys, expected;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) {
      const Piece& piece = pieces[random() % std::size(pieces)];
      for (char b : piece.bytes) decoder.Feed(static_cast<unsigned char>(b), keys);
      if (piece.quiet) decoder.Quiet(keys);
      if (!piece.key.empty()) expected.push_back(piece.key);
    }
    decoder.Quiet(keys);
    ASSERT_EQ(keys, expected) << stream;
  }
}

}  // namespace
}  // namespace quillmere
