// TerminalHost through a scripted system: interrupted, short and stuck calls, the
// end of input, the window size, the quiet time, the console tone and the signals.
#include "host/terminal/terminal_host.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/terminal/signals.h"
#include "tests/scripted_system.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using ToneCall = std::pair<unsigned long, unsigned long>;

// A terminal as a shell leaves it: echo, line editing, signal keys, output processing.
termios CookedMode() {
  termios mode{};
  mode.c_iflag = ICRNL | IXON;
  mode.c_oflag = OPOST | ONLCR;
  mode.c_cflag = CS8 | CREAD;
  mode.c_lflag = ECHO | ICANON | ISIG | IEXTEN | ECHOE;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VINTR] = 3;
  return mode;
}

// The HostEnd that `run` throws; a hang-up with signal -1 when it returns.
HostEnd EndFrom(const std::function<void()>& run) {
  try {
    run();
  } catch (const HostEnd& end) {
    return end;
  }
  ADD_FAILURE() << "the host did not end the run";
  return HostEnd{.kind = HostEnd::kHangup, .signal = -1};
}

bool SameMode(const termios& a, const termios& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool Raw(const termios& m) {
  return !(m.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) && !(m.c_oflag & OPOST) &&
         !(m.c_iflag & (ICRNL | IXON));
}

struct Fixture {
  ScriptedSystem system;
  Fixture() { system.mode = CookedMode(); }
  std::unique_ptr<TerminalHost> Open() {
    std::unique_ptr<TerminalHost> host = TerminalHost::Open(system);
    EXPECT_NE(host, nullptr);
    return host;
  }
};

void Write(Host& host, ScreenPosition at, std::string_view text) {
  for (char c : text) {
    host.PutCell(at, {static_cast<unsigned char>(c), Attribute{0x1E}});
    ++at.column;
  }
}

// A short session: the start, two lines of text, the end.
std::string SessionOutput(ScriptedSystem& system) {
  {
    std::unique_ptr<TerminalHost> host = TerminalHost::Open(system);
    if (!host) return "";
    Write(*host, {3, 10}, "hello");
    host->Flush();
    Write(*host, {12, 30}, "2110");
    host->PlaceCursorMark({13, 1});
    host->Flush();
  }
  return system.output;
}

TEST(TerminalHost, TakesRawModeAndHandsTheModeBack) {
  struct Case {
    const char* name;
    std::deque<int> mode_errors;
  };
  const Case cases[] = {
      {"plain", {}},
      {"interrupted reading the mode", {EINTR}},
      {"interrupted setting raw mode", {0, 0, EINTR}},
      {"interrupted twice", {EINTR, 0, 0, EINTR, EINTR}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.system.mode_errors = c.mode_errors;
    {
      std::unique_ptr<TerminalHost> host = f.Open();
      ASSERT_NE(host, nullptr) << c.name;
      EXPECT_TRUE(Raw(f.system.mode)) << c.name;
      EXPECT_EQ(f.system.mode.c_cc[VMIN], 1) << c.name;
      EXPECT_EQ(f.system.mode.c_cc[VTIME], 0) << c.name;
    }
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode())) << c.name;
  }
}

TEST(TerminalHost, OffATerminalThereIsNoHost) {
  Fixture f;
  f.system.mode_errors = {ENOTTY};
  EXPECT_EQ(TerminalHost::Open(f.system), nullptr);
  EXPECT_EQ(f.system.output, "");
}

// Every byte goes to the descriptor of the host's own; without one, to standard output.
TEST(TerminalHost, WritesThroughItsOwnDescriptor) {
  for (const int own : {ScriptedSystem::kOwnFd, -1}) {
    Fixture f;
    f.system.own_fd = own;
    ASSERT_NE(SessionOutput(f.system), "");
    const int expected = own >= 0 ? own : STDOUT_FILENO;
    for (int fd : f.system.output_fds) EXPECT_EQ(fd, expected);
  }
}

// However the writes are cut up, interrupted or held back for a moment,
// the terminal receives exactly the bytes of an undisturbed session.
TEST(TerminalHost, WritesSurviveInterruptionsShortWritesAndWaits) {
  Fixture plain;
  const std::string expected = SessionOutput(plain.system);
  ASSERT_NE(expected.find("hello"), std::string::npos);
  struct Case {
    const char* name;
    std::deque<long> writes;
  };
  const Case cases[] = {
      {"interrupted", {-EINTR}},
      {"interrupted again and again", {-EINTR, -EINTR, -EINTR, 5, -EINTR}},
      {"short writes", {1, 2, 3, 1, 1, 7}},
      {"the terminal full for a moment", {-EAGAIN, 4, -EAGAIN, -EAGAIN}},
      {"all of them", {-EINTR, 3, -EAGAIN, -EINTR, 1, -EAGAIN, 2}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.system.writes = c.writes;
    EXPECT_EQ(SessionOutput(f.system), expected) << c.name;
    EXPECT_TRUE(f.system.writes.empty()) << c.name;
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode())) << c.name;
  }
}

TEST(TerminalHost, ReadsSurviveInterruptionsAndEmptyReads) {
  Fixture f;
  f.system.input = {ScriptedSystem::Error(EINTR), ScriptedSystem::Bytes("1"),
                    ScriptedSystem::Error(EAGAIN), ScriptedSystem::Bytes("2")};
  std::unique_ptr<TerminalHost> host = f.Open();
  EXPECT_EQ(host->TakeKey(), "1");
  EXPECT_EQ(host->TakeKey(), "2");
  EXPECT_EQ(host->TakeKey(), std::nullopt);
}

TEST(TerminalHost, EndOfInputAndEioAreAHangUp) {
  for (const ScriptedSystem::Input& last : {ScriptedSystem::End(), ScriptedSystem::Error(EIO)}) {
    Fixture f;
    f.system.input = {last};
    std::unique_ptr<TerminalHost> host = f.Open();
    EXPECT_EQ(EndFrom([&] { host->WaitUntil(Host::kNever); }), (HostEnd{.kind = HostEnd::kHangup}))
        << last.error;
    host.reset();
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode()));
  }
}

TEST(TerminalHost, WindowSizeDecidesTheWidth) {
  struct Case {
    const char* name;
    winsize window;
    std::deque<int> errors;
    int width;
    bool drawn;  // the screen rather than the size notice
  };
  const Case cases[] = {
      {"80 x 25", {25, 80, 0, 0}, {}, 80, true},
      {"0 x 0: taken as 80 x 25", {0, 0, 0, 0}, {}, 80, true},
      {"no size known: 80 x 25", {25, 50, 0, 0}, {ENOTTY, ENOTTY}, 80, true},
      {"interrupted, then 50 x 25", {25, 50, 0, 0}, {EINTR}, 40, true},
      {"79 columns: 40", {25, 79, 0, 0}, {}, 40, true},
      {"30 x 10: too small", {10, 30, 0, 0}, {}, 40, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.system.window = c.window;
    f.system.size_errors = c.errors;
    std::unique_ptr<TerminalHost> host = f.Open();
    EXPECT_EQ(host->Width(), c.width) << c.name;
    // Only a screen that is drawn sets the scrolling region of rows 1 to 24.
    EXPECT_EQ(f.system.output.find("\x1b[1;24r") != std::string::npos, c.drawn) << c.name;
  }
}

// While the size notice shows, keys and a break wait in the queue: the
// program sees them only once its screen is back.
TEST(TerminalHost, KeysWaitWhileTheSizeNoticeShows) {
  Fixture f;
  f.system.window = {10, 30, 0, 0};
  std::unique_ptr<TerminalHost> host = f.Open();
  f.system.input.push_back(ScriptedSystem::Bytes("60\r\x1c"));
  EXPECT_EQ(host->TakeKey(), std::nullopt);
  EXPECT_FALSE(host->TakeBreak());
  // A wait for a key goes on until the screen fits again.
  int waits = 0;
  f.system.on_wait = [&] {
    ++waits;
    f.system.window = {25, 80, 0, 0};
    raise(SIGWINCH);
  };
  host->WaitUntil(Host::kNever);
  EXPECT_EQ(waits, 1);
  EXPECT_TRUE(host->TakeBreak());
  EXPECT_EQ(host->TakeKey(), "6");
  EXPECT_EQ(host->TakeKey(), "0");
  EXPECT_EQ(host->TakeKey(), "\r");
  EXPECT_EQ(host->TakeKey(), std::nullopt);
}

// Off the controlling terminal no SIGWINCH comes: the size is asked when a
// key comes, and a wait wakes every 250 ms to ask it; on it, a wait for a
// key has no limit.
TEST(TerminalHost, WithoutAControllingTerminalTheSizeIsAsked) {
  {
    // One host at a time: the signal handling it sets up is the process's.
    Fixture f;
    f.system.controlling = false;
    std::unique_ptr<TerminalHost> host = f.Open();
    f.system.output.clear();
    f.system.window = {10, 30, 0, 0};
    f.system.input.push_back(ScriptedSystem::Bytes("6"));
    EXPECT_EQ(host->TakeKey(), std::nullopt);  // the notice shows, and the key waits
    EXPECT_NE(f.system.output.find("80 x 24"), std::string::npos) << f.system.output;
    f.system.window = {25, 80, 0, 0};
    f.system.waits.clear();
    host->WaitUntil(Host::kNever);
    EXPECT_EQ(f.system.waits, (std::vector<std::optional<std::chrono::nanoseconds>>{250ms}));
    EXPECT_EQ(host->TakeKey(), "6");
    // Nothing typed: each wait asks again.
    f.system.output.clear();
    f.system.window = {10, 30, 0, 0};
    host->WaitUntil(f.system.now + 1s);
    EXPECT_NE(f.system.output.find("80 x 24"), std::string::npos);
  }

  Fixture told;
  std::unique_ptr<TerminalHost> on_it = told.Open();
  told.system.on_wait = [&] { told.system.input.push_back(ScriptedSystem::Bytes("7")); };
  told.system.waits.clear();
  on_it->WaitUntil(Host::kNever);
  EXPECT_EQ(told.system.waits,
            (std::vector<std::optional<std::chrono::nanoseconds>>{std::nullopt}));
}

TEST(TerminalHost, InterruptedWaitsGoOn) {
  Fixture f;
  f.system.poll_errors = {EINTR, EINTR};
  f.system.on_wait = [&] { f.system.input.push_back(ScriptedSystem::Bytes("7")); };
  std::unique_ptr<TerminalHost> host = f.Open();
  host->WaitUntil(Host::kNever);
  EXPECT_EQ(host->TakeKey(), "7");
}

// A wait wakes for the quiet time only while the decoder holds something
// that the quiet time could finish; after an ordinary key it sleeps until
// the next key.
TEST(TerminalHost, WaitsForTheQuietTimeOnlyWhileSomethingIsHeld) {
  using Waits = std::vector<std::optional<std::chrono::nanoseconds>>;
  struct Case {
    std::string bytes;
    Waits waits;  // the limits of the waits that follow the bytes
    std::vector<KeyResult> keys;
  };
  const Case cases[] = {
      {"5", {std::nullopt}, {"5"}},
      {"\r\n", {std::nullopt}, {"\r"}},      // the pair is whole
      {"\r", {30ms, std::nullopt}, {"\r"}},  // an LF may still come
      {"\x1b", {30ms, std::nullopt}, {"\x1b"}},
      {"\x1b[", {30ms, std::nullopt}, {std::string{'\0', static_cast<char>(26)}}},  // Alt+[
      {"\xc3",
       {30ms, std::nullopt},
       {std::string{'\0', static_cast<char>(255)}}},  // a character cut off
  };
  for (const Case& c : cases) {
    Fixture f;
    std::unique_ptr<TerminalHost> host = f.Open();
    f.system.input.push_back(ScriptedSystem::Bytes(c.bytes));
    f.system.waits.clear();
    std::vector<KeyResult> keys;
    bool typed = false;  // one more key after the first wait without limit, to end the test
    f.system.on_wait = [&] {
      f.system.input.push_back(ScriptedSystem::Bytes("x"));
      typed = true;
    };
    while (!typed || keys.empty() || keys.back() != "x") {
      host->WaitUntil(Host::kNever);
      while (std::optional<KeyResult> key = host->TakeKey()) keys.push_back(*key);
    }
    keys.pop_back();
    EXPECT_EQ(f.system.waits, c.waits) << testing::PrintToString(c.bytes);
    EXPECT_EQ(keys, c.keys) << testing::PrintToString(c.bytes);
  }
}

constexpr ToneCall kSilence{KIOCSOUND, 0};

// On a virtual console: which ioctl calls a tone, a break and each end make.
TEST(TerminalHost, ConsoleToneCalls) {
  const ToneCall k400For55ms{KDMKTONE, (55ul << 16) | 2982};
  struct Case {
    const char* name;
    std::function<void(TerminalHost&, ScriptedSystem&)> act;
    std::vector<ToneCall> calls;  // after the tone of 55 ms at 400 Hz
  };
  const Case cases[] = {
      {"the tone alone", [](TerminalHost&, ScriptedSystem&) {}, {}},
      {"a longer one than the kernel times",
       [](TerminalHost& host, ScriptedSystem&) {
         host.StartTone({400, 2982, 70s});
       },
       {{KIOCSOUND, 2982}}},
      {"stopped", [](TerminalHost& host, ScriptedSystem&) { host.StopTone(); }, {kSilence}},
      {"interrupted, then sounded",
       [](TerminalHost& host, ScriptedSystem& system) {
         system.ioctl_errors = {EINTR, EINTR};
         host.StartTone({250, 4772, 55ms});
       },
       {{KDMKTONE, (55ul << 16) | 4772}}},
      // The handler silences it before the program looks.
      {"SIGINT", [](TerminalHost&, ScriptedSystem&) { raise(SIGINT); }, {kSilence}},
      {"SIGQUIT", [](TerminalHost&, ScriptedSystem&) { raise(SIGQUIT); }, {kSilence}},
      {"Ctrl+\\ read",
       [](TerminalHost& host, ScriptedSystem& system) {
         system.input.push_back(ScriptedSystem::Bytes("\x1c"));
         EXPECT_TRUE(host.TakeBreak());
       },
       {kSilence}},
      {"a hand-back from a handler (a fault, a stop)",
       [](TerminalHost&, ScriptedSystem&) { signals::HandBack(signals::Why::kEnd); },
       {kSilence}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.system.console = true;
    std::unique_ptr<TerminalHost> host = f.Open();
    // Opening it silenced the device, to learn that it may sound it.
    EXPECT_EQ(f.system.tone_calls, std::vector<ToneCall>{kSilence}) << c.name;
    f.system.tone_calls.clear();
    host->StartTone({400, 2982, 55ms});
    c.act(*host, f.system);
    std::vector<ToneCall> expected = {k400For55ms};
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    EXPECT_EQ(f.system.tone_calls, expected) << c.name;
    EXPECT_EQ(f.system.output.find('\a'), std::string::npos) << c.name;
  }
}

TEST(TerminalHost, EveryEndSilencesTheConsoleTone) {
  struct Case {
    const char* name;
    int signal;  // 0: the normal end
  };
  for (const Case c : {Case{"the normal end", 0}, Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP},
                       Case{"SIGUSR1", SIGUSR1}}) {
    Fixture f;
    f.system.console = true;
    std::unique_ptr<TerminalHost> host = f.Open();
    host->StartTone({250, 4772, 55ms});
    f.system.tone_calls.clear();
    if (c.signal != 0) {
      raise(c.signal);
      EXPECT_EQ(f.system.tone_calls, std::vector<ToneCall>{}) << c.name;  // not yet
      EXPECT_EQ(EndFrom([&] { host->Flush(); }),
                (HostEnd{.kind = HostEnd::kSignal, .signal = c.signal}))
          << c.name;
    }
    host.reset();
    EXPECT_EQ(f.system.tone_calls, std::vector<ToneCall>{kSilence}) << c.name;
  }
}

TEST(TerminalHost, ToneOffAConsoleIsTheBell) {
  Fixture f;
  std::unique_ptr<TerminalHost> host = f.Open();
  f.system.output.clear();
  host->StartTone({400, 2982, 55ms});
  EXPECT_EQ(f.system.output, "\a");  // at once, without a flush
  EXPECT_TRUE(f.system.tone_calls.empty());
}

// A terminal that takes no output (flow control, nobody reading) holds up
// neither an ending signal nor the hand-back of the mode.
TEST(TerminalHost, AnEndingSignalCutsAStuckWriteShort) {
  for (const int signal : {SIGTERM, SIGHUP, SIGUSR1}) {
    Fixture f;
    std::unique_ptr<TerminalHost> host = f.Open();
    f.system.output_stuck = true;
    bool sent = false;  // once: a second would end the process at once
    f.system.on_wait = [&] {
      if (!std::exchange(sent, true)) raise(signal);
    };
    Write(*host, {5, 5}, "stuck");
    EXPECT_EQ(EndFrom([&] { host->Flush(); }),
              (HostEnd{.kind = HostEnd::kSignal, .signal = signal}))
        << signal;
    f.system.on_wait = nullptr;  // from here on, a wait would fail the test
    host.reset();
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode())) << signal;
  }
}

// Close hands back, then ends the process by the signal that ended the run,
// also one that came while a normal end waited for a stuck terminal. (Dying
// by the signal is the behaviour itself, so these are death tests.)
TEST(TerminalHost, CloseEndsTheProcessByTheEndingSignal) {
  EXPECT_EXIT(
      {
        Fixture f;
        std::unique_ptr<TerminalHost> host = f.Open();
        raise(SIGUSR2);
        try {
          host->Flush();
        } catch (const HostEnd&) {
        }
        host->Close();
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGUSR2), "");
  EXPECT_EXIT(
      {
        Fixture f;
        std::unique_ptr<TerminalHost> host = f.Open();
        f.system.output_stuck = true;
        f.system.on_wait = [] { raise(SIGTERM); };
        host->Close();  // the normal end's last bytes wait, until SIGTERM
        std::exit(SameMode(f.system.mode, CookedMode()) ? 0 : 1);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  Fixture f;
  std::unique_ptr<TerminalHost> host = f.Open();
  host->Close();  // a normal end returns
  EXPECT_TRUE(SameMode(f.system.mode, CookedMode()));
}

// Whether `bytes`, read as a terminal reads them, end inside an escape
// sequence (ESC and one byte, or ESC [ up to its final byte); CAN and SUB
// end one, and an ESC starts another.
bool EndsInsideASequence(std::string_view bytes) {
  enum { kText, kEscape, kControl } state = kText;
  for (const char c : bytes) {
    if (c == '\x18' || c == '\x1a') {
      state = kText;
    } else if (c == '\x1b') {  // anywhere, the start of a new sequence
      state = kEscape;
    } else if (state == kEscape) {
      state = c == '[' ? kControl : kText;
    } else if (c >= 0x40 && c <= 0x7e) {
      state = kText;
    }
  }
  return state != kText;
}

// An ending signal comes while a write to the terminal has been cut inside
// a sequence and the terminal takes nothing more: whatever it takes later
// of the hand-back leaves no sequence open.
TEST(TerminalHost, AWriteCutShortLeavesNoSequenceOpen) {
  struct Case {
    const char* name;
    std::deque<long> hand_back_writes;  // what the terminal takes of the hand-back
  };
  const Case cases[] = {
      {"all of the hand-back", {}},
      {"one byte of it", {1, -EAGAIN}},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::unique_ptr<TerminalHost> host = f.Open();
    ASSERT_FALSE(EndsInsideASequence(f.system.output));
    Write(*host, {5, 5}, "cut");
    f.system.writes = {3};  // "\x1b[5" of the move to row 5
    f.system.on_write = [&] {
      f.system.on_write = nullptr;
      f.system.output_stuck = true;
      raise(SIGTERM);
    };
    EXPECT_EQ(EndFrom([&] { host->Flush(); }).signal, SIGTERM) << c.name;
    ASSERT_TRUE(EndsInsideASequence(f.system.output)) << c.name;
    f.system.output_stuck = false;
    f.system.writes = c.hand_back_writes;
    host->Restore();
    EXPECT_FALSE(EndsInsideASequence(f.system.output))
        << c.name << ": " << testing::PrintToString(f.system.output);
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode())) << c.name;
  }
}

// The bytes a handler writes give the screen back: CAN (a sequence cut
// short ends there), default colours, whole-screen scrolling, wrapping, the
// cursor shown. After an ending signal the shell goes on at column 1 below
// the print position; at a stop, on a screen cleared in its own colours.
TEST(TerminalHost, AHandlerHandsBackWithThePreparedBytes) {
  struct Case {
    signals::Why why;
    ScreenPosition mark;
    const char* bytes;
  };
  const Case cases[] = {
      {signals::Why::kEnd, {5, 7}, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[6H\x1b[?25h"},
      {signals::Why::kEnd, {5, 1}, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[5H\x1b[?25h"},
      // From the last row the screen scrolls, so the shell's line is its own.
      {signals::Why::kEnd, {25, 30}, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[25H\n\x1b[?25h"},
      {signals::Why::kStop, {5, 7}, "\x18\x1b[0m\x1b[r\x1b[?7h\x1b[2J\x1b[H\x1b[?25h"},
  };
  for (const Case& c : cases) {
    Fixture f;
    std::unique_ptr<TerminalHost> host = f.Open();
    Write(*host, {3, 10}, "kept");
    host->PlaceCursorMark(c.mark);
    host->Flush();
    f.system.output.clear();
    signals::HandBack(c.why);
    EXPECT_EQ(f.system.output, c.bytes);
    EXPECT_TRUE(SameMode(f.system.mode, CookedMode()));
  }
  Fixture f;
  std::unique_ptr<TerminalHost> host = f.Open();
  signals::HandBack(signals::Why::kEnd);
  // Once: a second hand-back before the terminal is taken again writes nothing.
  f.system.output.clear();
  signals::HandBack(signals::Why::kEnd);
  EXPECT_EQ(f.system.output, "");

  host.reset();

  // Stuck output: the mode still comes back, and the handler does not wait.
  Fixture stuck;
  std::unique_ptr<TerminalHost> stuck_host = stuck.Open();
  stuck.system.output_stuck = true;
  signals::HandBack(signals::Why::kStop);
  EXPECT_TRUE(SameMode(stuck.system.mode, CookedMode()));
  EXPECT_TRUE(stuck.system.waits.empty());
  stuck.system.output_stuck = false;
}

// Back from a stop, the host takes the terminal again and draws it all anew.
TEST(TerminalHost, ContinuedItTakesTheTerminalAgain) {
  Fixture f;
  std::unique_ptr<TerminalHost> host = f.Open();
  Write(*host, {3, 10}, "kept");
  host->Flush();
  signals::HandBack(signals::Why::kStop);  // as a stop does
  ASSERT_TRUE(SameMode(f.system.mode, CookedMode()));
  f.system.output.clear();
  raise(SIGCONT);
  host->Flush();
  EXPECT_TRUE(Raw(f.system.mode));
  const std::string& out = f.system.output;
  EXPECT_NE(out.find("\x1b[?7l"), std::string::npos);   // wrapping off again
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);  // cursor hidden
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos);
  EXPECT_NE(out.find("kept"), std::string::npos);
  // And the next stop hands it back again.
  f.system.output.clear();
  signals::HandBack(signals::Why::kStop);
  EXPECT_NE(f.system.output.find("\x1b[?25h"), std::string::npos);
  EXPECT_TRUE(SameMode(f.system.mode, CookedMode()));
}

}  // namespace
}  // namespace quillmere
