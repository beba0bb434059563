// A soak in a real terminal (a private tmux server): the real program fed a
// random stream of bursts of keys and bytes (tests/soak/bursts.h, which says
// what keeps them from ending the program) for some seconds, then a normal
// session to its end. Every burst is sent once the program waits again, so
// each starts on a quiet line and its effect can be checked. A reading of 0
// at "Enter counter " ends the program normally; random Enter presses do that
// now and then, and the soak then checks that end and starts the program
// again. Any other end is a fault.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/helpers.h"
#include "tests/soak/bursts.h"
#include "tests/terminal/process_watch.h"
#include "tests/terminal/tmux_session.h"

namespace quillmere {
namespace {

using test::Answer;
using test::Burst;
using test::BurstMaker;
using test::Field;
using test::FieldOf;
using test::Kind;
using test::MayPressEnter;
using test::Name;
using test::PotentialDigits;
using test::Program;
using test::Prompt;
using test::TmuxSession;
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

// Texts no run may ever show: the fatal errors, the break's end, a sanitizer's report.
constexpr std::string_view kNeverShown[] = {
    "Illegal function call", "Overflow",      "Division by zero",
    "Out of string space",   " at address ",  "*Break*",
    "AddressSanitizer",      "runtime error", "LeakSanitizer",
};

class Soak {
 public:
  explicit Soak(unsigned seed) : maker_(seed) {}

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
    ASSERT_TRUE(TmuxSession::WaitUntil([&] { return test::WaitsForInput(pid_); }, 5s)) << Trail();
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
  Mark MarkNow() const { return {test::Sleeps(pid_), test::BytesRead(pid_)}; }

  // Whether, within `timeout`, the program has read the `sent` bytes, dealt
  // with them and waits again (a signal alone sends none but wakes it), or
  // has ended. A burst in two halves may find it waiting in between, so the
  // bytes must all have been read.
  bool AnsweredSince(Mark mark, std::size_t sent, std::chrono::milliseconds timeout) const {
    return TmuxSession::WaitUntil(
        [&] {
          return session_->ExitStatus().has_value() ||
                 (test::BytesRead(pid_) >= mark.bytes_read + static_cast<long>(sent) &&
                  test::Sleeps(pid_) > mark.sleeps && test::WaitsForInput(pid_));
        },
        timeout);
  }

  void Step() {
    Burst burst = maker_.Next(rows_);
    if (burst.kind == Kind::kBreak) ++breaks_;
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
    if (!burst.bytes.empty()) line.append(" ").append(test::Hex(burst.bytes));
    if (!burst.later.empty()) {
      line.append("| " + std::to_string(burst.pause.count()) + " ms | ");
      line.append(test::Hex(burst.later));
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
      Burst burst = maker_.ValidAnswer(field_.prompt);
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

  BurstMaker maker_;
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
