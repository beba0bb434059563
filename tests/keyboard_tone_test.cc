/*
 * Drives the keyboard through a headless host with a simulated clock, checking which key a poll
 * gives, how a break cuts in, and when tones start and end. Keys and breaks are scheduled on the
 * host, with a delay where one is given. Polls leave the clock where it is, while AwaitInput and a
 * tone request that has to wait move it on. The host records each tone's start and end, so times
 * are compared to the nanosecond. A break is read by the next poll unless a tone request meets it
 * first, which ends the program.
 */
#include "console/keyboard_tone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "tests/ending.h"
#include "tests/printers.h"

namespace quillmere {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using ToneRecord = HeadlessHost::ToneRecord;

Single S(float f) { return Single::FromFloat(f); }
// An extended key is two bytes, a zero and then the scan code, so it cannot be mistaken for a
// one-byte character.
KeyResult Ext(int scan) { return {'\0', static_cast<char>(scan)}; }

// One tick, 32 counts of 2,048 periods of the 1,193,180 Hz clock:
// 65,536,000,000,000 ns / 1,193,180 = 54,925,493.2 ns.
constexpr nanoseconds kTick{54'925'493};
// 1,193,180 / 400 = 2,982.95 and 1,193,180 / 250 = 4,772.72, rounded down.
constexpr ToneSound kRefused{400, 2982, kTick};
constexpr ToneSound kExtended{250, 4772, kTick};

const ProgramEnd kBreakEnd{.kind = ProgramEnd::kBreak};

// The members are built in this order because the screen and the keyboard are constructed from the
// ones above them.
class KeyboardTest : public testing::Test {
 protected:
  // Copies the bytes out before the temporary StoredString is destroyed, so no test holds a view
  // into released storage.
  std::string Poll() { return std::string(keyboard.KeyPoll().View()); }

  HeadlessHost host;
  TextScreen screen{host};
  StringStore store;
  Keyboard keyboard{host, screen, store};
};

// The key due at 30 ms stays invisible to the last two polls because polling does not advance the
// clock. AwaitInput moves the clock to exactly 30 ms and leaves the key for the next poll.
TEST_F(KeyboardTest, PollNeverWaitsAndGivesTheOldestKeyFirst) {
  EXPECT_EQ(Poll(), "");
  EXPECT_EQ(host.Now(), nanoseconds{0});
  host.TypeKeys("\r\b7");
  host.TypeKey(Ext(59));
  host.TypeKey(Ext(68));
  host.TypeKey("9", milliseconds(30));  // not yet typed
  const std::vector<std::string> expected = {"\x0d", "\x08", "\x37", Ext(59), Ext(68), "", ""};
  std::vector<std::string> polls;
  for (std::size_t i = 0; i < expected.size(); ++i) polls.push_back(Poll());
  EXPECT_EQ(polls, expected);
  EXPECT_EQ(host.Now(), nanoseconds{0});
  keyboard.AwaitInput();
  EXPECT_EQ(host.Now(), milliseconds(30));
  EXPECT_EQ(Poll(), "9");
}

// A one-byte digit and a two-byte extended key each add 4 bytes, so the count goes 4, then 8. The
// inner blocks matter: the bytes are given back when the StoredString objects go out of scope.
TEST_F(KeyboardTest, KeyResultLivesInTheStore) {
  EXPECT_EQ(store.BytesInUse(), 0);
  {
    StoredString none = keyboard.KeyPoll();
    EXPECT_EQ(store.BytesInUse(), 0);  // the empty result costs nothing
  }
  host.TypeKeys("5");
  host.TypeKey(Ext(72));
  {
    StoredString digit = keyboard.KeyPoll();
    EXPECT_EQ(store.BytesInUse(), 4);
    StoredString up = keyboard.KeyPoll();
    EXPECT_EQ(store.BytesInUse(), 8);
  }
  EXPECT_EQ(store.BytesInUse(), 0);
}

// The break is pressed after the 5 is typed and still comes out first, without displacing it.
TEST_F(KeyboardTest, BreakComesAheadOfWaitingKeys) {
  host.TypeKeys("5");
  host.PressBreak();
  EXPECT_EQ(Poll(), "\x03");
  EXPECT_EQ(Poll(), "5");
  EXPECT_EQ(Poll(), "");  // one break is delivered once
}

TEST_F(KeyboardTest, BreakDuringAComputationShowsNothingUntilThePoll) {
  screen.SetPosition(22, 33);
  screen.PrintItem("W O R K I N G", Ending::kEndLine);
  // Rows and flush count are taken after the printing, so a difference later can only come from
  // the break or the poll.
  const std::vector<std::string> rows = host.Rows();
  const int flushes = host.Flushes();
  host.PressBreak();
  EXPECT_EQ(host.Rows(), rows);
  EXPECT_EQ(host.Flushes(), flushes);
  EXPECT_EQ(Poll(), "\x03");
  EXPECT_EQ(host.Rows(), rows);
}

// Left alone, the tone would last 10 ticks, about 549 ms. AwaitInput carries the clock to the
// break at 100 ms, and the tone's recorded end must be that moment, before any poll has read the
// break.
TEST_F(KeyboardTest, BreakStopsASoundingToneAtOnce) {
  keyboard.Tone(400, S(10));
  host.PressBreak(milliseconds(100));
  keyboard.AwaitInput();
  ASSERT_EQ(host.Tones().size(), 1u);
  EXPECT_EQ(host.Tones()[0].end, milliseconds(100));
  EXPECT_FALSE(host.ToneSounding());
  EXPECT_EQ(Poll(), "\x03");
  // The refusal of that key need not wait for the tone the break cut short.
  keyboard.Tone(400, S(1));
  ASSERT_EQ(host.Tones().size(), 2u);
  EXPECT_EQ(host.Tones()[1], (ToneRecord{kRefused, milliseconds(100), milliseconds(100) + kTick}));
}

// The second request has to wait for the first tone, which would end at about 54.9 ms. The break
// at 20 ms falls inside that wait, so the request ends the program instead of returning.
TEST_F(KeyboardTest, BreakWhileARequestWaitsEndsTheProgram) {
  screen.PrintItem("abc", Ending::kStay);
  keyboard.Tone(400, S(1));
  host.PressBreak(milliseconds(20));
  EXPECT_EQ(ExpectEnd([&] { keyboard.Tone(400, S(1)); }), kBreakEnd);
  // The cursor was left after "abc" on row 1, so the message starts a fresh row and the cursor
  // ends at the start of row 3.
  EXPECT_EQ(host.Row(1).substr(0, 8), "abc     ");
  EXPECT_EQ(host.Row(2).substr(0, 8), "*Break* ");
  EXPECT_EQ(host.Row(3), std::string(80, ' '));
  EXPECT_EQ(host.CursorMark(), (ScreenPosition{3, 1}));
  EXPECT_TRUE(host.CursorMarkVisible());
  // The break cut the first tone short, and the second never started.
  EXPECT_EQ(host.Tones(), (std::vector<ToneRecord>{{kRefused, nanoseconds{0}, milliseconds(20)}}));
}

// A break already pending ends the program even though this request has no tone to wait for.
TEST_F(KeyboardTest, PendingBreakMeetsARequestWithNothingSounding) {
  host.PressBreak();
  EXPECT_EQ(ExpectEnd([&] { keyboard.Tone(250, S(1)); }), kBreakEnd);
  EXPECT_TRUE(host.Tones().empty());
  EXPECT_EQ(host.Row(2).substr(0, 8), "*Break* ");
}

// The typed character polls the same as a break, but it neither stops the tone nor ends the
// program when the next request waits.
TEST_F(KeyboardTest, ControlCIsAnOrdinaryKey) {
  keyboard.Tone(400, S(1));
  host.TypeKey("\x03", milliseconds(10));
  keyboard.AwaitInput();
  EXPECT_EQ(Poll(), "\x03");
  EXPECT_TRUE(host.ToneSounding());
  keyboard.Tone(400, S(1));  // waits for the first tone, as for any key
  EXPECT_EQ(host.Tones(), (std::vector<ToneRecord>{{kRefused, nanoseconds{0}, kTick},
                                                   {kRefused, kTick, 2 * kTick}}));
}

// Each request returns as soon as its own tone starts, having waited only for the one before. The
// calls therefore return at 0, 1 and 2 ticks, and the tones leave no gap.
TEST_F(KeyboardTest, TwoRefusedKeysSoundBackToBack) {
  host.TypeKeys("ab\x1b");  // the third key waits in the queue all along
  std::vector<ToneRecord> expected;
  for (int i = 0; i < 3; ++i) {
    const StoredString key = keyboard.KeyPoll();
    ASSERT_EQ(Length(key), 1);
    keyboard.Tone(400, S(1));
    // Polling again the moment the tone has started.
    EXPECT_EQ(host.Now(), i * kTick);
    expected.push_back({kRefused, i * kTick, (i + 1) * kTick});
  }
  EXPECT_EQ(host.Tones(), expected);
}

TEST_F(KeyboardTest, ToneCountsAndLengths) {
  struct Case {
    float duration;
    ToneSound sound;  // frequency 0 where nothing may sound
  };
  // Lengths: count x 2,048 x 10^9 / 1,193,180 ns, to the nearest.
  const Case cases[] = {
      {1, {400, 2982, nanoseconds{54'925'493}}},
      {10, {400, 2982, nanoseconds{549'254'932}}},
      {0.015625f, {400, 2982, nanoseconds{1'716'422}}},  // half a count rounds up
      {0.0156f, {}},                                     // just below: no count at all
      {2, {250, 4772, nanoseconds{109'850'986}}},
      {2047.98f, {37, 32248, nanoseconds{112'485'693'692}}},  // 65,535.36 counts
      {2048, {400, 2982, nanoseconds{112'485'693'692}}},      // 2,048 and up: 65,535
      {65535.99f, {400, 2982, nanoseconds{112'485'693'692}}},
  };
  // Each case gets its own host and keyboard, so no earlier tone can delay the request or add to
  // the list. A duration of 10 makes 10 x 32 = 320 counts, which is 549,254,932 ns.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    HeadlessHost fresh;
    TextScreen fresh_screen(fresh);
    StringStore fresh_store;
    Keyboard fresh_keyboard(fresh, fresh_screen, fresh_store);
    // Zero marks a case that expects silence; the request itself still needs a valid frequency.
    const int frequency = c.sound.frequency == 0 ? 400 : c.sound.frequency;
    fresh_keyboard.Tone(frequency, S(c.duration));
    if (c.sound.frequency == 0) {
      EXPECT_TRUE(fresh.Tones().empty());
    } else {
      ASSERT_EQ(fresh.Tones().size(), 1u);
      EXPECT_EQ(fresh.Tones()[0].sound, c.sound);
    }
  }
}

TEST_F(KeyboardTest, ToneArgumentErrors) {
  struct Case {
    int frequency;
    float duration;
    int code;
  };
  // Durations just under 2,048 overflow because their count rounds to 65,536, while 2,048 itself
  // is accepted and held at 65,535, as the table in the test above shows.
  const Case cases[] = {
      {36, 1, kIllegalFunctionCall},      {-400, 1, kIllegalFunctionCall},
      {400, 65536, kIllegalFunctionCall}, {400, -65536, kIllegalFunctionCall},
      {400, 2047.984375f, kOverflow},  // 65,535.5 counts, halves up to 65,536
      {400, 2047.9999f, kOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.duration);
    // The place is taken first and passed in, so the failure must carry this very place as well as
    // the right code.
    const SourcePlace here = SourcePlace::Current();
    const std::optional<Failure> failure =
        FailureFrom([&] { keyboard.Tone(c.frequency, S(c.duration), here); });
    EXPECT_EQ(failure, (Failure{c.code, CodePlace::Of(here)}));
  }
  EXPECT_TRUE(host.Tones().empty());
  keyboard.Tone(37, S(1));  // the lowest frequency allowed
  EXPECT_EQ(host.Tones().size(), 1u);
}

// A zero count ends the sounding tone at the current time, 10 ms, and the next tone starts at that
// same moment.
TEST_F(KeyboardTest, ZeroCountSilencesAndNeedsNoWait) {
  keyboard.Tone(400, S(10));
  host.TypeKey("x", milliseconds(10));
  keyboard.AwaitInput();
  keyboard.Tone(400, S(0));
  EXPECT_EQ(host.Tones()[0].end, milliseconds(10));
  keyboard.Tone(250, S(1));
  EXPECT_EQ(host.Tones()[1], (ToneRecord{kExtended, milliseconds(10), milliseconds(10) + kTick}));
}

// With no key or break scheduled, waiting ends the program with a hangup instead of blocking.
TEST_F(KeyboardTest, AwaitInputWithNothingLeftToComeIsTheEndOfInput) {
  EXPECT_EQ(ExpectEnd([&] { keyboard.AwaitInput(); }).kind, ProgramEnd::kHangup);
}

}  // namespace
}  // namespace quillmere
