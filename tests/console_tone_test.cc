#include "host/terminal/console_tone.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace quillmere {
namespace {

using std::chrono::milliseconds;

// Off a virtual console the device is unavailable, and using it anyway
// neither writes to the descriptor nor closes it.
TEST(ConsoleTone, UnavailableOffAVirtualConsole) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  const int null_fd = open("/dev/null", O_RDWR);
  ASSERT_GE(null_fd, 0);
  for (int fd : {ends[1], null_fd, -1}) {
    {
      ConsoleTone tone(RealSystem(), fd);
      EXPECT_FALSE(tone.Available()) << fd;
      tone.Start(1193180 / 400, milliseconds(55));
      tone.Start(1193180 / 250, milliseconds(70'000));  // past what stops by itself
      tone.Start(0, milliseconds(55));
      tone.Stop();
      EXPECT_FALSE(tone.Available()) << fd;
    }
    if (fd >= 0) {
      EXPECT_NE(fcntl(fd, F_GETFD), -1) << fd;  // still open
    }
  }
  char byte;
  EXPECT_EQ(read(ends[0], &byte, 1), -1);  // nothing was written
  close(ends[0]);
  close(ends[1]);
  close(null_fd);
}

}  // namespace
}  // namespace quillmere
