#include "console/string_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ending.h"

namespace quillmere {
namespace {

std::string Digits(int n) { return std::string(static_cast<std::size_t>(n), '7'); }

TEST(StringStore, CostIsTheEvenLengthPlusTwo) {
  struct Case {
    std::size_t length;
    int cost;
  };
  const Case cases[] = {{0, 0},         {1, 4},         {2, 4},         {3, 6},        {4, 6},
                        {30613, 30616}, {30614, 30616}, {30615, 30618}, {61276, 61278}};
  for (const Case& c : cases) EXPECT_EQ(StringStore::Cost(c.length), c.cost) << c.length;
}

TEST(StringStore, FillsToCapacityAndNoFurther) {
  StringStore store;
  StoredString whole(store, Digits(61276));  // 61,278 bytes: all of it
  EXPECT_EQ(store.BytesInUse(), StringStore::kCapacity);
  StoredString empty(store, "");  // still possible: the empty string is free
  const SourcePlace here = SourcePlace::Current();
  EXPECT_EQ(FailureFrom([&] { StoredString one(store, "x", here); }),
            (Failure{kOutOfStringSpace, CodePlace::Of(here)}));
  EXPECT_EQ(store.BytesInUse(), StringStore::kCapacity);  // the failed string took nothing
}

TEST(StoredString, CountsWhileAlive) {
  StringStore store;
  {
    StoredString a(store, "abc");
    EXPECT_EQ(store.BytesInUse(), 6);
    StoredString copy(a);  // a second copy is placed
    EXPECT_EQ(store.BytesInUse(), 12);
    StoredString moved(std::move(copy));  // a move places nothing
    EXPECT_EQ(store.BytesInUse(), 12);
    EXPECT_EQ(moved.View(), "abc");

    StoredString b(store, "longer text");  // 11 bytes: 14
    EXPECT_EQ(store.BytesInUse(), 26);
    b = a;  // the copy is placed, then the old value goes
    EXPECT_EQ(store.BytesInUse(), 18);
    EXPECT_EQ(b.View(), "abc");
    b = std::move(moved);
    EXPECT_EQ(store.BytesInUse(), 12);
    b = std::move(b);
    EXPECT_EQ(b.View(), "abc");
    EXPECT_EQ(store.BytesInUse(), 12);
  }
  EXPECT_EQ(store.BytesInUse(), 0);
}

TEST(StoredString, CopyThatDoesNotFitFails) {
  StringStore store;
  StoredString big(store, Digits(30637));  // 30,640 bytes; 30,638 left
  EXPECT_EQ(FailureFrom([&] { StoredString copy(big); })->code, kOutOfStringSpace);
  StoredString small(store, "ab");
  EXPECT_EQ(FailureFrom([&] { small = big; })->code, kOutOfStringSpace);
  EXPECT_EQ(small.View(), "ab");  // the variable keeps its old value
  EXPECT_EQ(store.BytesInUse(), 30644);
}

TEST(StringOperations, LengthAndOneByteStrings) {
  StringStore store;
  EXPECT_EQ(Length(StoredString(store)), 0);
  EXPECT_EQ(Length(StoredString(store, std::string("a\0b", 3))), 3);
  for (int code : {0, 3, 13, 48, 57, 255}) {
    const StoredString s = OneByteString(store, code);
    ASSERT_EQ(Length(s), 1);
    EXPECT_EQ(static_cast<unsigned char>(s.View()[0]), code);
  }
  for (int code : {256, 32767, -1}) {
    const SourcePlace here = SourcePlace::Current();
    EXPECT_EQ(FailureFrom([&] { OneByteString(store, code, here); }),
              (Failure{kIllegalFunctionCall, CodePlace::Of(here)}))
        << code;
  }
  EXPECT_EQ(store.BytesInUse(), 0);
}

TEST(StringOperations, CompareTakesBytesAsUnsigned) {
  struct Case {
    std::string a, b;
    int sign;
  };
  const Case cases[] = {
      {"", "", 0},         {"abc", "abc", 0}, {"ab", "abc", -1},
      {"abc", "ab", 1},    {"b", "abc", 1},   {"", std::string(1, '\0'), -1},
      {"\x80", "a", 1},  // 128 is above 97
      {"\xff", "\x7f", 1}, {"\r", "\x08", 1}, {"5", "0", 1},
      {"5", "9", -1},
  };
  StringStore store;
  for (const Case& c : cases) {
    const int result = Compare(StoredString(store, c.a), StoredString(store, c.b));
    EXPECT_EQ((result > 0) - (result < 0), c.sign)
        << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
  }
}

TEST(StringOperations, CompareHoldsOneByteResultsApart) {
  StringStore store;
  const StoredString enter = OneByteString(store, 13);
  EXPECT_EQ(Compare(StoredString(store, "\r"), enter), 0);
  EXPECT_NE(Compare(StoredString(store, std::string(1, '\0') + "\r"), enter), 0);
}

TEST(StringOperations, JoinAndLeftPart) {
  StringStore store;
  const StoredString a(store, "123");
  const StoredString b(store, "45");
  EXPECT_EQ(Join(a, b).View(), "12345");
  EXPECT_EQ(Join(StoredString(store), b).View(), "45");
  const StoredString s(store, "2110");
  struct Case {
    int n;
    std::string_view part;
  };
  const Case cases[] = {{0, ""}, {1, "2"}, {3, "211"}, {4, "2110"}, {5, "2110"}, {32767, "2110"}};
  for (const Case& c : cases) EXPECT_EQ(LeftPart(s, c.n).View(), c.part) << c.n;
  const SourcePlace here = SourcePlace::Current();
  EXPECT_EQ(FailureFrom([&] { LeftPart(s, -1, here); }),
            (Failure{kIllegalFunctionCall, CodePlace::Of(here)}));
  EXPECT_EQ(store.BytesInUse(), 6 + 4 + 6);
}

TEST(StringOperations, ResultIsPlacedWhileItsInputsLive) {
  StringStore store;
  StoredString a(store, Digits(10000));  // 10,002
  StoredString b(store, Digits(10000));  // 10,002
  // The join needs 20,002 more: with 20,001 free it fails, with 20,002 it fits.
  store.Reserve(StringStore::kCapacity - 20004 - 20001);
  EXPECT_EQ(FailureFrom([&] { Join(a, b); })->code, kOutOfStringSpace);
  store.Release(1);
  EXPECT_EQ(Length(Join(a, b)), 20000);
}

TEST(StringOperations, AssignPlacesTheNewValueBeforeTheOldGoes) {
  StringStore store;
  StoredString buffer(store, Digits(20000));  // 20,002
  // Backspace: the buffer by its left part one byte shorter (another 20,002).
  store.Reserve(StringStore::kCapacity - 20002 - 20001);
  EXPECT_EQ(FailureFrom([&] { Assign(buffer, LeftPart(buffer, 19999)); })->code, kOutOfStringSpace);
  EXPECT_EQ(Length(buffer), 20000);
  store.Release(1);
  Assign(buffer, LeftPart(buffer, 19999));
  EXPECT_EQ(Length(buffer), 19999);
  EXPECT_EQ(store.BytesInUse(), StringStore::kCapacity - 20002);
}

// The store's capacity in a digit buffer's terms, beside the six labels (42
// bytes) and a one-byte key (4): a join of n digits and one more lives beside
// the old buffer, and so may a string one byte longer than the digits.
class DigitBufferTest : public testing::Test {
 protected:
  StringStore store;
  std::vector<StoredString> labels;
  StoredString key{store, "7"};

  void SetUp() override {
    for (const char* label : {"T-60", "T-120", "T-180", "SP", "EP or LP", "SLP"}) {
      labels.emplace_back(store, label);
    }
    ASSERT_EQ(store.BytesInUse(), 46);
  }
};

TEST_F(DigitBufferTest, HoldsThirtyThousandSixHundredFourteenDigits) {
  // Digits up to 30,000 are far from the limit; the last few hundred are typed.
  StoredString buffer(store, Digits(30000));
  for (int typed = 30001; typed <= 30614; ++typed) {
    ASSERT_FALSE(FailureFrom([&] { Assign(buffer, Join(buffer, key)); })) << typed;
  }
  EXPECT_EQ(Length(buffer), 30614);
  EXPECT_EQ(FailureFrom([&] { Assign(buffer, Join(buffer, key)); })->code, kOutOfStringSpace);
  EXPECT_EQ(Length(buffer), 30614);
  // A string of 30,615 bytes no longer fits beside them.
  EXPECT_EQ(FailureFrom([&] { StoredString copy(store, Digits(30615)); })->code, kOutOfStringSpace);
}

TEST_F(DigitBufferTest, OneByteLongerFitsBesideThirtyThousandSixHundredThirteen) {
  StoredString buffer(store, Digits(30613));
  EXPECT_FALSE(FailureFrom([&] { StoredString copy(store, Digits(30614)); }));
  EXPECT_EQ(store.BytesInUse(), 46 + 30616);
}

}  // namespace
}  // namespace quillmere
