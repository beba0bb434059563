#include "host/headless/headless_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/printers.h"

namespace quillmere {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using ToneRecord = HeadlessHost::ToneRecord;

const ToneSound kLow{100, 11931, milliseconds(50)};
const ToneSound kHigh{1000, 1193, milliseconds(50)};

TEST(HeadlessHost, StartsBlankWithTheCursorMarkShown) {
  HeadlessHost host(40);
  EXPECT_EQ(host.Width(), 40);
  EXPECT_EQ(host.Rows(), std::vector<std::string>(kRows, std::string(40, ' ')));
  EXPECT_EQ(host.At(25, 40), (Cell{' ', Attribute{0x07}}));
  EXPECT_TRUE(host.CursorMarkVisible());
  EXPECT_EQ(host.Now(), nanoseconds{0});
}

TEST(HeadlessHost, ScrollMovesRowsTwoToTwentyFourOnly) {
  HeadlessHost host;
  for (int row = 1; row <= kRows; ++row)
    host.PutCell({row, 80}, Cell{static_cast<unsigned char>('@' + row), Attribute{0x1F}});
  host.ScrollTextWindow(Attribute{0x42});
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(host.At(row, 80), (Cell{static_cast<unsigned char>('@' + row + 1), Attribute{0x1F}}));
  }
  EXPECT_EQ(host.At(24, 80), (Cell{' ', Attribute{0x42}}));
  EXPECT_EQ(host.At(24, 1), (Cell{' ', Attribute{0x42}}));
  EXPECT_EQ(host.At(25, 80), (Cell{'Y', Attribute{0x1F}}));
  EXPECT_EQ(host.At(25, 1), (Cell{' ', Attribute{0x07}}));
  host.ClearAll(Attribute{0x5F});
  EXPECT_EQ(host.At(25, 80), (Cell{' ', Attribute{0x5F}}));
}

TEST(HeadlessHost, ScriptedKeysArriveInTimeOrder) {
  HeadlessHost host;
  host.TypeKey("late", milliseconds(20));
  host.TypeKey("early", milliseconds(10));
  host.TypeKeys("ab");
  EXPECT_EQ(host.TakeKey(), "a");
  EXPECT_EQ(host.TakeKey(), "b");
  EXPECT_EQ(host.TakeKey(), std::nullopt);  // never waits
  host.WaitUntil(milliseconds(5));          // a timed wait with nothing due ends at its time
  EXPECT_EQ(host.Now(), milliseconds(5));
  host.WaitUntil(Host::kNever);
  EXPECT_EQ(host.Now(), milliseconds(10));
  host.WaitUntil(Host::kNever);  // a key waits: at once
  EXPECT_EQ(host.Now(), milliseconds(10));
  EXPECT_EQ(host.TakeKey(), "early");
  host.WaitUntil(milliseconds(30));  // woken by the key on its way
  EXPECT_EQ(host.Now(), milliseconds(20));
  host.WaitUntil(milliseconds(30));  // a key already waiting does not cut a timed wait
  EXPECT_EQ(host.Now(), milliseconds(30));
  EXPECT_EQ(host.TakeKey(), "late");
  host.WaitUntil(milliseconds(10));  // the clock never goes back
  EXPECT_EQ(host.Now(), milliseconds(30));
  host.TypeKey("past", milliseconds(1));  // its time has passed: there at once
  EXPECT_EQ(host.TakeKey(), "past");
  // Nothing left in the script: the end of input, as a terminal's hang-up.
  try {
    host.WaitUntil(Host::kNever);
    ADD_FAILURE() << "the wait returned with nothing left to wait for";
  } catch (const HostEnd& end) {
    EXPECT_EQ(end, HostEnd{.kind = HostEnd::kHangup});
  }
}

TEST(HeadlessHost, BreakCutsTheToneAndEndsEveryWait) {
  HeadlessHost host;
  host.StartTone(kLow);
  host.PressBreak(milliseconds(20));
  host.WaitUntil(milliseconds(40));
  EXPECT_EQ(host.Now(), milliseconds(20));
  EXPECT_FALSE(host.ToneSounding());
  EXPECT_EQ(host.Tones(), (std::vector<ToneRecord>{{kLow, nanoseconds{0}, milliseconds(20)}}));
  host.WaitUntil(milliseconds(40));  // the break is still pending
  EXPECT_EQ(host.Now(), milliseconds(20));
  EXPECT_TRUE(host.TakeBreak());
  EXPECT_FALSE(host.TakeBreak());  // taken once
}

TEST(HeadlessHost, ToneRecords) {
  HeadlessHost host;
  host.StartTone(kLow);
  host.TypeKey("x", milliseconds(30));
  host.WaitUntil(Host::kNever);
  EXPECT_EQ(host.TakeKey(), "x");
  EXPECT_TRUE(host.ToneSounding());
  host.StartTone(kHigh);  // replaces the sounding tone at once
  host.WaitUntil(milliseconds(100));
  EXPECT_FALSE(host.ToneSounding());  // ran out by itself at 80 ms
  host.StopTone();                    // nothing sounds: nothing changes
  host.StartTone(kLow);
  host.TypeKey("y", milliseconds(110));
  host.WaitUntil(Host::kNever);
  host.StopTone();
  EXPECT_EQ(host.Tones(), (std::vector<ToneRecord>{
                              {kLow, nanoseconds{0}, milliseconds(30)},
                              {kHigh, milliseconds(30), milliseconds(80)},
                              {kLow, milliseconds(100), milliseconds(110)},
                          }));
}

TEST(HeadlessHost, FlushHookRunsOncePerFlush) {
  HeadlessHost host;
  int calls = 0;
  host.OnFlush([&](HeadlessHost& h) {
    ++calls;
    h.Flush();  // a hook that writes flushes again without running itself
  });
  host.Flush();
  host.Flush();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(host.Flushes(), 4);
}

}  // namespace
}  // namespace quillmere
