#include "answers/chapters.h"

#include <gtest/gtest.h>

#include "answers/clock_time.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

Tape TapeAt(TapeType t, Speed s, float hour) {
  return BuiltInTape(t, s, Calibrate(t, s, Single::FromFloat(hour)));
}

ChapterFile Make(std::string_view list, const ChapterSettings& settings) {
  auto made = MakeChapterFile(list, settings);
  if (const LabelRefusal* r = std::get_if<LabelRefusal>(&made)) {
    ADD_FAILURE() << "line " << r->line << ": " << r->message;
    return {};
  }
  return std::get<ChapterFile>(made);
}

std::int64_t Ms(const Tape& tape, float reading) {
  return ModelMilliseconds(
      ModelTime(tape.type, tape.speed, Single::FromFloat(reading), tape.calibration));
}

TEST(Chapters, StartAtTheModelsTimeAndEndAtTheNextOrTheTapesLength) {
  const Tape tape = TapeAt(kT120, kSP, 3500);
  const ChapterFile file = Make("0,Start\n1000,News\n3300,Film\n",
                                {.tape = tape, .capture_start = 0, .end = {}, .format = {}});
  const std::vector<Chapter> chapters = {
      {0, 0, 725103, "Start"}, {1000, 725103, 3309951, "News"}, {3300, 3309951, 7200000, "Film"}};
  EXPECT_EQ(file.chapters, chapters);
  EXPECT_EQ(Ms(tape, 1000), 725103);  // the model's own time, to the millisecond
  EXPECT_EQ(Ms(tape, 3300), 3309951);

  // From a capture begun at reading 500, with the end at 4000.
  const ChapterFile later =
      Make("500,Start\n1000,News\n3300,Film\n",
           {.tape = tape, .capture_start = 500, .end = U128(4000), .format = {}});
  const std::int64_t zero = Ms(tape, 500);
  ASSERT_EQ(later.chapters.size(), 3u);
  EXPECT_EQ(later.chapters[0].start_ms, 0);
  EXPECT_EQ(later.chapters[1].start_ms, 725103 - zero);
  EXPECT_EQ(later.chapters[2].start_ms, 3309951 - zero);
  EXPECT_EQ(later.chapters[2].end_ms, Ms(tape, 4000) - zero);
}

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
  const std::vector<Chapter> chapters = {
      {0, 0, 725103, "A = B; #1 \\ x"},
      {1000, 725103, 3309951, "<&> \"q\", -->"},
      {3300, 3309951, 7200000, "two\nlines\tand a tab"},
  };
  struct Case {
    ChapterFormat format;
    std::string_view bytes;
  };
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
  const std::string mkv = WriteChapterFile(chapters, ChapterFormat::kMkv, "NOTE");
  EXPECT_TRUE(
      mkv.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE Chapters SYSTEM \"matroskachapters.dtd\">\n"
                      "<!-- NOTE -->\n<Chapters>\n  <EditionEntry>\n"));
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
  const Case cases[] = {
      {"0,A\n2000,B\n1500,C\n", 0, {}, {3, "reading 1500 comes before the one above it, 2000"}},
      {"title,reading\n0,A\n9000,B\n",
       0,
       {},
       {3, "reading 9000 is past the tape's length, 120 minutes"}},
      {"100,A\n200,B\n", 150, {}, {1, "reading 100 comes before the capture start, 150"}},
      {"0,A\n1000,\n", 0, {}, {2, "the title is empty"}},
      {"0,A\n1000,B\n",
       0,
       U128(999),
       {2, "the end, reading 999, comes before this label's reading"}},
      {"0,A\n", 0, U128(9000), {0, "the end is past the tape's length"}},
      {"0,A\n", 9000, {}, {0, "the capture start is past the tape's length"}},
      {"reading,title\n", 0, {}, {0, "the label list holds no label"}},
  };
  for (const Case& c : cases) {
    const auto made = MakeChapterFile(
        c.list, {.tape = tape, .capture_start = c.capture_start, .end = c.end, .format = {}});
    ASSERT_TRUE(std::holds_alternative<LabelRefusal>(made)) << c.list;
    EXPECT_EQ(std::get<LabelRefusal>(made), c.refusal) << c.list;
  }
  // Equal readings, and the tape's very end, are taken.
  EXPECT_EQ(Make("0,A\n0,B\n5558,C\n", {.tape = tape, .capture_start = 0, .end = {}, .format = {}})
                .chapters.size(),
            3u);
}

}  // namespace
}  // namespace quillmere
