#include "answers/chapter_view.h"

#include <gtest/gtest.h>

#include "answers/chapters.h"
#include "tests/tapes.h"

namespace quillmere {
namespace {

using namespace quillmere::test;

constexpr U128 kMostHour = (U128(1) << 70);

std::string FileUnder(TapeType t, Speed s, float hour, std::string_view list, ChapterFormat format,
                      U128 capture_start = 0) {
  const ChapterSettings settings{
      .tape = BuiltInTape(t, s, Calibrate(t, s, Single::FromFloat(hour))),
      .capture_start = capture_start,
      .end = {},
      .format = format};
  auto made = MakeChapterFile(list, settings);
  if (const LabelRefusal* r = std::get_if<LabelRefusal>(&made)) ADD_FAILURE() << r->message;
  return std::get<ChapterFile>(made).bytes;
}

constexpr std::string_view kList = "reading,title\n0,Start\n1000,\"News, late\"\n2000,Film\n";

TEST(ChapterView, WithoutPointsTheTableValueStands) {
  const ChapterViewAnswer answer = AnswerChapterView({.type = kT60,
                                                      .speed = kSP,
                                                      .points = " \n",
                                                      .capture_start = "",
                                                      .format = "ffmetadata",
                                                      .list = kList});
  ASSERT_EQ(answer.refusal, "");
  EXPECT_EQ(answer.hour,
            "One-hour reading: the table value, 2110. Known points give your recorder's own.");
  EXPECT_EQ(answer.bytes, FileUnder(kT60, kSP, 0, kList, ChapterFormat::kFfmetadata));
  EXPECT_EQ(answer.bytes, FileUnder(kT60, kSP, 2110, kList, ChapterFormat::kFfmetadata));
  EXPECT_EQ(answer.file_name, "chapters.ffmetadata");
  EXPECT_NE(answer.resolution, "");
  ASSERT_EQ(answer.rows.size(), 3u);
  EXPECT_EQ(answer.rows[0], (ChapterRow{"0", "0:00:00.000", answer.rows[1].start, "Start"}));
  EXPECT_EQ(answer.rows[1].title, "News, late");
  EXPECT_EQ(answer.rows[2].end, "1:00:00.000");  // the tape's length
}

// The points of the command line's worked example fit H = 3479, which then
// times the chapters; the capture start moves every time.
TEST(ChapterView, KnownPointsFitTheHourThatTimesTheChapters) {
  for (std::string_view points :
       {"1000=0:12:20 3300=0:55:40 5000=1:41:30", "1000=12:20,3300=55:40\r\n5000=1:41:30\n"}) {
    const ChapterViewAnswer answer =
        AnswerChapterView({.type = kT120,
                           .speed = kSP,
                           .points = points,
                           .capture_start = " 250 ",
                           .format = "MKV",
                           .list = "300,Start\n1000,News\n3300,Film\n"});
    ASSERT_EQ(answer.refusal, "") << points;
    EXPECT_EQ(answer.hour,
              "One-hour reading 3479, fitted to 3 known points "
              "(root-mean-square difference 5.5 s).");
    EXPECT_EQ(answer.bytes, FileUnder(kT120, kSP, 3479, "300,Start\n1000,News\n3300,Film\n",
                                      ChapterFormat::kMkv, 250));
    EXPECT_EQ(answer.file_name, "chapters.xml");
  }
  // One early point: the fit is its own, and said to be extrapolated.
  const ChapterViewAnswer early = AnswerChapterView({.type = kT120,
                                                     .speed = kSLP,
                                                     .points = "1000=0:40",
                                                     .capture_start = "0",
                                                     .format = "vtt",
                                                     .list = "0,A\n"});
  ASSERT_EQ(early.refusal, "");
  EXPECT_TRUE(early.hour.ends_with("later times are extrapolated.")) << early.hour;
  EXPECT_EQ(early.media_type, "text/vtt;charset=utf-8");
}

// The capture's offset and duration, and a joined pair, in the command
// line's forms; the labels left out are noted with their lines.
TEST(ChapterView, FitsTheCaptureAsTheCommandLineDoes) {
  const std::string_view list = "# tape 3\n0,Intro\n1231,Reception\n1233,First dance\n3300,Late\n";
  const ChapterViewAnswer answer = AnswerChapterView({.type = kT120,
                                                      .speed = kSP,
                                                      .points = "",
                                                      .capture_start = "500",
                                                      .offset = " -0:02.5 ",
                                                      .duration = "1500.0004",
                                                      .join_equal = true,
                                                      .format = "csv",
                                                      .list = list});
  ASSERT_EQ(answer.refusal, "");
  const std::vector<ChapterRow> rows = {
      {"0", "0:00:00.000", answer.rows[1].start, "Intro"},
      {"1231", answer.rows[1].start, "0:25:00.000", "Reception / First dance"}};
  EXPECT_EQ(answer.rows, rows);
  EXPECT_EQ(answer.notes,
            (std::vector<std::string>{"Label list, line 5: reading 3300, \"Late\", is left out: it "
                                      "starts at 0:49:35.107, at or past the capture's end at "
                                      "0:25:00.000"}));
  struct Case {
    std::string_view offset, duration, refusal;
  };
  const Case cases[] = {
      {"1:2", "", "Offset: an offset is a time"},
      {"5 6", "", "Offset: an offset is a time"},
      {"", "0", "Duration: a duration is a time above 0"},
      {"", "-5", "Duration: a duration is a time above 0"},
      {"", "",
       "Label list, line 4: reading 1233 starts at the same time as reading 1231 on line 3"},
  };
  for (const Case& c : cases) {
    const ChapterViewAnswer refused = AnswerChapterView({.type = kT120,
                                                         .speed = kSP,
                                                         .points = "",
                                                         .capture_start = "",
                                                         .offset = c.offset,
                                                         .duration = c.duration,
                                                         .format = "csv",
                                                         .list = list});
    EXPECT_TRUE(refused.refusal.starts_with(c.refusal)) << refused.refusal;
  }
}

TEST(ChapterView, RefusesNamingTheField) {
  struct Case {
    std::string_view points, capture_start, format, list, refusal;
  };
  // 10,000 known points are the most, two to a line with CR LF ends: the
  // next one is refused on its line, before any is fitted.
  std::string many;
  for (int i = 1; i <= 10'000; i += 2) {
    many += std::to_string(i) + "=0:01, " + std::to_string(i + 1) + "=0:01\r\n";
  }
  const std::string one_more = many + "\n10001=0:02";
  const Case cases[] = {
      {one_more, "", "csv", "0,A\n", "Known points, line 5002: more than 10,000 known points"},
      {"1000=0:61", "", "csv", "0,A\n",
       "Known point \"1000=0:61\": the time is not M, M:SS or H:MM:SS"},
      {"1000", "", "csv", "0,A\n",
       "Known point \"1000\": a known point is READING=TIME, as 1000=0:12:20"},
      {"12a=0:10", "", "csv", "0,A\n",
       "Known point \"12a=0:10\": 12a: a reading is a whole number of at most 39 digits"},
      {"1000=2:00:01", "", "csv", "0,A\n", "Known points: "},  // past the tape's length
      {"", "12a", "csv", "0,A\n",
       "Capture start: a reading is a whole number of at most 39 digits"},
      {"", "1 2", "csv", "0,A\n",
       "Capture start: a reading is a whole number of at most 39 digits"},
      {"", "", "srt", "0,A\n", "Format: ffmetadata, mkv, vtt, text, csv or ogm is expected"},
      {"", "", "csv", "title\n10,A\n5,B\n",
       "Label list, line 3: reading 5 comes before the one "
       "above it, 10"},
      {"", "", "csv", "", "Label list: the label list holds no label"},
  };
  for (const Case& c : cases) {
    const ChapterViewAnswer answer = AnswerChapterView({.type = kT60,
                                                        .speed = kSP,
                                                        .points = c.points,
                                                        .capture_start = c.capture_start,
                                                        .format = c.format,
                                                        .list = c.list});
    EXPECT_TRUE(answer.refusal.starts_with(c.refusal)) << answer.refusal;
    EXPECT_NE(answer.refusal, "") << c.list;
    EXPECT_EQ(answer.bytes, "");
    EXPECT_TRUE(answer.rows.empty());
  }
}

}  // namespace
}  // namespace quillmere
