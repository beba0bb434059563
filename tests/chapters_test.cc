/*
 * Checks the path from a label list to a finished chapter file. Readings become milliseconds
 * through the tape's counter model, the capture's start, end, offset and duration then shift or
 * cut them, and the chapters are written in six formats. MakeChapterFile gives either a
 * ChapterFile or a LabelRefusal: tests that expect success go through a helper that reports a
 * refusal as a failure, while those that expect a refusal call it directly. The writer tests start
 * from hand-built chapters, so a change in the model cannot alter their expected bytes. Parsing of
 * the capture's offset and duration is checked apart from all this.
 */
#include "answers/chapters.h"

#include <gtest/gtest.h>

#include <cmath>

#include "answers/clock_time.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

// The hour argument is the counter reading after one hour, which sets the scale between this
// counter and the model's. For a T-120 at SP the table's own mark is 3500, so 3500 gives a factor
// of 1 and 7000 gives 0.5.
Tape TapeAt(TapeType t, Speed s, float hour) {
  return BuiltInTape(t, s, Calibrate(t, s, Single::FromFloat(hour)));
}

ChapterFile Make(std::string_view list, const ChapterSettings& settings) {
  auto made = MakeChapterFile(list, settings);
  // ADD_FAILURE records the failure without stopping the test, so a refusal hands the caller an
  // empty file and the test runs on. A caller that indexes the chapters must therefore assert
  // their number first.
  if (const LabelRefusal* r = std::get_if<LabelRefusal>(&made)) {
    ADD_FAILURE() << "line " << r->line << ": " << r->message;
    return {};
  }
  return std::get<ChapterFile>(made);
}

// Each reading is rounded to the millisecond by itself, so the difference of two results can be 1
// ms away from the rounded difference of the unrounded times.
std::int64_t Ms(const Tape& tape, float reading) {
  return ModelMilliseconds(
      ModelTime(tape.type, tape.speed, Single::FromFloat(reading), tape.calibration));
}

TEST(Chapters, StartAtTheModelsTimeAndEndAtTheNextOrTheTapesLength) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  const ChapterFile file = Make("0,Start\n1000,News\n3300,Film\n",
                                {.tape = tape, .capture_start = 0, .end = {}, .format = {}});
  // Each chapter ends exactly where the next begins. With no end given, the last one runs to the
  // tape's length, 120 minutes x 60000 = 7200000 ms.
  const std::vector<Chapter> chapters = {
      {0, 0, 725103, "Start"}, {1000, 725103, 3309951, "News"}, {3300, 3309951, 7200000, "Film"}};
  EXPECT_EQ(file.chapters, chapters);
  EXPECT_EQ(Ms(tape, 1000), 725103);  // the model's own time, to the millisecond
  EXPECT_EQ(Ms(tape, 3300), 3309951);

  // From a capture begun at reading 500, with the end at 4000.
  const ChapterFile later =
      Make("500,Start\n1000,News\n3300,Film\n",
           {.tape = tape, .capture_start = 500, .end = U128(4000), .format = {}});
  // Every expected time below is taken relative to the capture's first reading, so the label at
  // 500 itself lands on 0.
  const std::int64_t zero = Ms(tape, 500);
  // Stops here on a wrong count, since the lines below index three elements.
  ASSERT_EQ(later.chapters.size(), 3u);
  EXPECT_EQ(later.chapters[0].start_ms, 0);
  EXPECT_EQ(later.chapters[1].start_ms, 725103 - zero);
  EXPECT_EQ(later.chapters[2].start_ms, 3309951 - zero);
  EXPECT_EQ(later.chapters[2].end_ms, Ms(tape, 4000) - zero);
}

// A block is 10 of the model's steps, or 10 divided by the scale factor in this counter's steps:
// 3500 / 7000 = 0.5 gives 20, and 770 / 770 = 1 gives 10. Blocks take longer towards the end
// because each turn is wound on a larger radius.
TEST(Chapters, StateTheModelsResolution) {
  // The first and last blocks of a T-120 at SP: 6.1 s and 19.6 s of tape;
  // at H = 7000 one block is 20 of that counter's steps.
  EXPECT_EQ(ResolutionLine(TapeAt(kT120, kSP, 7000)),
            "times from the model, which counts whole blocks of 10 of its counter steps (20 of "
            "this counter's): 6.1 s apart at the start of the tape, 19.6 s at its end");
  // A T-60 at SLP ends in blocks of about a minute.
  EXPECT_EQ(ResolutionLine(TapeAt(kT60, kSLP, 770)),
            "times from the model, which counts whole blocks of 10 of its counter steps (10 of "
            "this counter's): 43.5 s apart at the start of the tape, 58.8 s at its end");
}

TEST(Chapters, WriteEachFormatEscapingItsSpecialCharacters) {
  // The titles hold what the formats treat specially: the first has ffmetadata's = ; # and
  // backslash, the second has markup, quotes and a comma, the third a newline and a tab.
  const std::vector<Chapter> chapters = {
      {0, 0, 725103, "A = B; #1 \\ x"},
      {1000, 725103, 3309951, "<&> \"q\", -->"},
      {3300, 3309951, 7200000, "two\nlines\tand a tab"},
  };
  struct Case {
    ChapterFormat format;
    std::string_view bytes;
  };
  // A newline in a title would break line-based formats, so ffmetadata puts a backslash before it,
  // VTT and text turn it into a space, and CSV keeps it inside a quoted field. Text rounds to
  // whole seconds, so 3309951 ms shows as 55:10 while the others keep 55:09.951. The note is
  // written by ffmetadata and VTT, but is absent from text and CSV.
  const Case cases[] = {
      {ChapterFormat::kFfmetadata,
       ";FFMETADATA1\n; NOTE\n"
       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=725103\ntitle=A \\= B\\; \\#1 \\\\ x\n"
       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=725103\nEND=3309951\ntitle=<&> \"q\", -->\n"
       "[CHAPTER]\nTIMEBASE=1/1000\nSTART=3309951\nEND=7200000\ntitle=two\\\nlines\tand a tab\n"},
      {ChapterFormat::kVtt,
       "WEBVTT\n\nNOTE NOTE\n\n"
       "1\n00:00:00.000 --> 00:12:05.103\nA = B; #1 \\ x\n\n"
       "2\n00:12:05.103 --> 00:55:09.951\n&lt;&amp;&gt; \"q\", --&gt;\n\n"
       "3\n00:55:09.951 --> 02:00:00.000\ntwo lines\tand a tab\n"},
      {ChapterFormat::kText,
       "0:00 A = B; #1 \\ x\n12:05 <&> \"q\", -->\n55:10 two lines\tand a tab\n"},
      {ChapterFormat::kCsv,
       "reading,start,end,title\n0,0:00:00.000,0:12:05.103,A = B; #1 \\ x\n"
       "1000,0:12:05.103,0:55:09.951,\"<&> \"\"q\"\", -->\"\n"
       "3300,0:55:09.951,2:00:00.000,\"two\nlines\tand a tab\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteChapterFile(chapters, c.format, "NOTE"), c.bytes);
  }
  // The XML is compared by its opening and by chosen fragments, so its remaining layout may change
  // without failing here.
  const std::string mkv = WriteChapterFile(chapters, ChapterFormat::kMkv, "NOTE");
  EXPECT_TRUE(
      mkv.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
                      "<!-- NOTE -->\n<Chapters>\n  <EditionEntry>\n"));
  // Newline and tab become character references here, and the > of --> is escaped as well.
  for (std::string_view part : {"<ChapterTimeStart>00:12:05.103</ChapterTimeStart>",
                                "<ChapterTimeEnd>02:00:00.000</ChapterTimeEnd>",
                                "<ChapterString>&lt;&amp;&gt; \"q\", --&gt;</ChapterString>",
                                "<ChapterString>two&#10;lines&#9;and a tab</ChapterString>"}) {
    EXPECT_NE(mkv.find(part), std::string::npos) << part;
  }
}

TEST(Chapters, RefuseNamingTheLine) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  struct Case {
    std::string_view list;
    U128 capture_start;
    std::optional<U128> end;
    LabelRefusal refusal;
  };
  // Readings 1231 and 1233 collide although they differ: the model's counter goes 1, 11, ... 1231,
  // 1241, so both limits are reached after 124 blocks and get the same time.
  const Case cases[] = {
      {"0,A\n2000,B\n1500,C\n", 0, {}, {3, "reading 1500 comes before the one above it, 2000"}},
      {"title,reading\n0,A\n9000,B\n",
       0,
       {},
       {3, "reading 9000 is past the tape's length, 120 minutes"}},
      {"0,A\n1000,\n", 0, {}, {2, "the title is empty"}},
      {"0,A\n1000,B\n",
       0,
       U128(999),
       {2, "the end, reading 999, comes before this label's reading"}},
      {"0,A\n", 0, U128(9000), {0, "the end is past the tape's length"}},
      {"0,A\n", 9000, {}, {0, "the capture start is past the tape's length"}},
      {"reading,title\n", 0, {}, {0, "the label list holds no label"}},
      // A repeated reading, and two readings in one block of 10 steps.
      {"0,A\n1000,B\n1000,C\n",
       0,
       {},
       {3,
        "reading 1000 starts at the same time as reading 1000 on line 2, 0:12:05.103: give "
        "one of them another reading, or join their titles (--join-equal)"}},
      {"1231,Reception\n1233,First dance\n",
       0,
       {},
       {2,
        "reading 1233 starts at the same time as reading 1231 on line 1, 0:15:35.087: give "
        "one of them another reading, or join their titles (--join-equal)"}},
  };
  for (const Case& c : cases) {
    const auto made = MakeChapterFile(
        c.list, {.tape = tape, .capture_start = c.capture_start, .end = c.end, .format = {}});
    // Asserted before the std::get below, which throws if the list was accepted.
    ASSERT_TRUE(std::holds_alternative<LabelRefusal>(made)) << c.list;
    EXPECT_EQ(std::get<LabelRefusal>(made), c.refusal) << c.list;
  }
  // The tape's very end is taken.
  EXPECT_EQ(Make("0,A\n10,B\n5558,C\n", {.tape = tape, .capture_start = 0, .end = {}, .format = {}})
                .chapters.size(),
            3u);
}

// Leaves the end reading unset, so the last chapter's end comes from the duration if there is one,
// and otherwise from the tape's length.
ChapterSettings Fitted(const Tape& tape, U128 capture_start, std::int64_t offset_ms,
                       std::optional<std::int64_t> duration_ms, bool join = false) {
  return {.tape = tape,
          .capture_start = capture_start,
          .end = {},
          .format = {},
          .offset_ms = offset_ms,
          .duration_ms = duration_ms,
          .join_equal = join};
}

// From one reading's model time to another's, rounded once.
std::int64_t Between(const Tape& tape, float from, float to) {
  const auto minutes = [&](float reading) {
    return static_cast<double>(
        ModelTime(tape.type, tape.speed, Single::FromFloat(reading), tape.calibration).ToFloat());
  };
  // Rounding comes after the subtraction. With times of 10.4 and 20.6 ms, rounding first would
  // give 21 - 10 = 11, while this gives 10.
  return static_cast<std::int64_t>(std::floor((minutes(to) - minutes(from)) * 60000 + 0.5));
}

TEST(Chapters, FitTheCaptureByItsStartOffsetAndDuration) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  const std::int64_t a = Ms(tape, 1000), b = Ms(tape, 3300), end = 7200000;
  const std::string_view list = "0,Intro\n1000,News\n3300,Film\n";
  struct Case {
    U128 capture_start;
    std::int64_t offset_ms;
    std::optional<std::int64_t> duration_ms;
    std::vector<Chapter> chapters;
    std::vector<LabelNote> notes;
  };
  // A label's time is its model time, less that of the capture's start reading, plus the offset. A
  // chapter already running when the capture begins is cut to start at 0, as with offset -5000,
  // but one that ends at or before 0 is dropped with a note. A label at or past the duration is
  // dropped too: with duration b Film goes, with b + 1 it stays for 1 ms. A positive offset leaves
  // a gap before the first chapter.
  const Case cases[] = {
      // Begun 5 s before the counter's zero, or 5 s after it.
      {0,
       5000,
       {},
       {{0, 5000, a + 5000, "Intro"},
        {1000, a + 5000, b + 5000, "News"},
        {3300, b + 5000, end + 5000, "Film"}},
       {}},
      {0,
       -5000,
       {},
       {{0, 0, a - 5000, "Intro"},
        {1000, a - 5000, b - 5000, "News"},
        {3300, b - 5000, end - 5000, "Film"}},
       {}},
      // Begun inside the second programme: the first is left out.
      {2000,
       0,
       {},
       {{1000, 0, Between(tape, 2000, 3300), "News"},
        {3300, Between(tape, 2000, 3300), 7200000 - Ms(tape, 2000), "Film"}},
       {{1, "reading 0, \"Intro\", is left out: the capture begins after its programme"}}},
      // Begun just as the second starts, by the offset: no empty chapter.
      {0,
       -a,
       {},
       {{1000, 0, b - a, "News"}, {3300, b - a, end - a, "Film"}},
       {{1, "reading 0, \"Intro\", is left out: the capture begins after its programme"}}},
      // A capture shorter than the tape ends the last chapter there; one
      // ending at a label's start leaves that label out.
      {0,
       0,
       3000000,
       {{0, 0, a, "Intro"}, {1000, a, 3000000, "News"}},
       {{3,
         "reading 3300, \"Film\", is left out: it starts at 0:55:09.951, at or past the "
         "capture's end at 0:50:00.000"}}},
      {0,
       0,
       b,
       {{0, 0, a, "Intro"}, {1000, a, b, "News"}},
       {{3,
         "reading 3300, \"Film\", is left out: it starts at 0:55:09.951, at or past the "
         "capture's end at 0:55:09.951"}}},
      {0, 0, b + 1, {{0, 0, a, "Intro"}, {1000, a, b, "News"}, {3300, b, b + 1, "Film"}}, {}},
      // Longer than the tape: the last chapter runs to the capture's end.
      {0, 0, 9000000, {{0, 0, a, "Intro"}, {1000, a, b, "News"}, {3300, b, 9000000, "Film"}}, {}},
      // All three at once.
      {500,
       2000,
       3000000,
       {{0, 0, Between(tape, 500, 1000) + 2000, "Intro"},
        {1000, Between(tape, 500, 1000) + 2000, Between(tape, 500, 3300) + 2000, "News"},
        {3300, Between(tape, 500, 3300) + 2000, 3000000, "Film"}},
       {}},
  };
  for (const Case& c : cases) {
    const ChapterFile file = Make(list, Fitted(tape, c.capture_start, c.offset_ms, c.duration_ms));
    EXPECT_EQ(file.chapters, c.chapters) << CountText(c.capture_start) << " " << c.offset_ms;
    EXPECT_EQ(file.notes, c.notes) << CountText(c.capture_start) << " " << c.offset_ms;
  }
}

TEST(Chapters, JoinEqualTimesWhenAsked) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  // Three labels share one block, so they become one chapter that keeps the first reading, with
  // the titles joined in list order.
  const ChapterFile file = Make("0,Intro\n1231,Reception\n1233,First dance\n1233,Cake\n2000,Out\n",
                                Fitted(tape, 0, 0, {}, true));
  const std::vector<Chapter> chapters = {
      {0, 0, Ms(tape, 1231), "Intro"},
      {1231, Ms(tape, 1231), Ms(tape, 2000), "Reception / First dance / Cake"},
      {2000, Ms(tape, 2000), 7200000, "Out"}};
  EXPECT_EQ(file.chapters, chapters);
  EXPECT_EQ(Ms(tape, 1231), Ms(tape, 1233));  // one block of the model
  // 1241 is the first reading of the next block, which shows that the join stops at the block's
  // edge.
  EXPECT_NE(Ms(tape, 1231), Ms(tape, 1241));
  // Past the duration nothing is joined or refused: each is left out.
  const ChapterFile short_capture =
      Make("0,A\n1000,B\n1000,C\n", Fitted(tape, 0, 0, Ms(tape, 1000)));
  // B and C start exactly at the duration, so both are dropped before their equal times could
  // cause a refusal, even with joining off.
  EXPECT_EQ(short_capture.chapters.size(), 1u);
  EXPECT_EQ(short_capture.notes.size(), 2u);
}

TEST(Chapters, RefuseACaptureThatHoldsNoLabel) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  struct Case {
    ChapterSettings settings;
    LabelRefusal refusal;
  };
  // Reading 1000 is at 725103 ms, far past a 1000 ms capture. In the second case the tape's end
  // falls at 7200000 - 8000000 = -800000 ms, which is -0:13:20.
  const Case cases[] = {
      {Fitted(tape, 0, 0, 1000), {0, "no label starts before the capture's end"}},
      {Fitted(tape, 0, -8000000, {}),
       {0, "the chapters end at -0:13:20.000, before the capture begins"}},
  };
  for (const Case& c : cases) {
    const auto made = MakeChapterFile("1000,A\n2000,B\n", c.settings);
    ASSERT_TRUE(std::holds_alternative<LabelRefusal>(made));
    EXPECT_EQ(std::get<LabelRefusal>(made), c.refusal);
  }
}

TEST(Chapters, ReadTheCapturesTimes) {
  struct Case {
    std::string_view text;
    std::optional<std::int64_t> offset, duration;
  };
  // A bare number is seconds here, unlike in ParseClockTime, where it is minutes. An offset may
  // have one leading minus; a duration must be above zero after rounding, so 0.0004 is refused and
  // 0.0005 becomes 1 ms. Only the first field of a clock may pass 59, as in 75:00.
  const Case cases[] = {
      {"5", 5000, 5000},
      {"-5", -5000, {}},
      {"7200.000000", 7200000, 7200000},  // as ffprobe prints a duration
      {"12.3456", 12346, 12346},          // to the millisecond, halves up
      {"0.0004", 0, {}},
      {"0.0005", 1, 1},
      {"1:30", 90000, 90000},
      {"-1:02:03.5", -3723500, {}},
      {"1:02:03.456", 3723456, 3723456},
      {"75:00", 4500000, 4500000},
      {"0", 0, {}},
      {"1:2", {}, {}},
      {"1:02:03.4567", {}, {}},  // a clock takes three digits at most
      {"1:60", {}, {}},
      {"5.", {}, {}},
      {".5", {}, {}},
      {"+5", {}, {}},
      {"--5", {}, {}},
      {"", {}, {}},
      {"1e3", {}, {}},
      {"1234567890", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadOffset(c.text), c.offset) << c.text;
    EXPECT_EQ(ReadDuration(c.text), c.duration) << c.text;
  }
}

TEST(Chapters, WriteOgmChaptersWithoutEnds) {
  const std::vector<Chapter> chapters = {{0, 0, 725103, "A = B"},
                                         {1000, 725103, 3309951, "two\nlines"}};
  // The byte order mark comes first, chapters are numbered from 01 by position and not by reading,
  // and = in a title needs no escape. The note passed in leaves no trace, in keeping with
  // HoldsComment below.
  EXPECT_EQ(WriteChapterFile(chapters, ChapterFormat::kOgm, "NOTE"),
            "\xef\xbb\xbf"
            "CHAPTER01=00:00:00.000\nCHAPTER01NAME=A = B\n"
            "CHAPTER02=00:12:05.103\nCHAPTER02NAME=two lines\n");
  EXPECT_EQ(ChapterFormatNamed("OGM"), ChapterFormat::kOgm);
  EXPECT_FALSE(HoldsComment(ChapterFormat::kOgm));
}

}  // namespace
}  // namespace quillmere
