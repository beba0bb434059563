#include "host/key_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

// A type-ahead of 1,024 keys: the first ones stay, in order, the rest are
// dropped; once taken, room is made again.
TEST(KeyQueue, HoldsATypeAheadAndDropsWhatComesWhileFull) {
  KeyQueue queue;
  for (int i = 0; i < 5000; ++i) queue.Add(std::to_string(i));
  EXPECT_EQ(queue.Size(), 1024u);
  EXPECT_EQ(queue.TakeKey(), "0");
  queue.Add("next");  // one place free again
  queue.Add("dropped");
  for (int i = 1; i < 1024; ++i) ASSERT_EQ(queue.TakeKey(), std::to_string(i));
  EXPECT_EQ(queue.TakeKey(), "next");
  EXPECT_EQ(queue.TakeKey(), std::nullopt);
  // The break is no key: a full queue still takes it.
  for (int i = 0; i < 2000; ++i) queue.Add("1");
  queue.PressBreak();
  EXPECT_TRUE(queue.TakeBreak());
}

}  // namespace
}  // namespace quillmere
