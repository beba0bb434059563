// Placeholder until the console tone lands: no tone generator.
#include "host/terminal/console_tone.h"

namespace quillmere {

ConsoleTone::ConsoleTone(int tty_fd) : fd_(tty_fd) {}
ConsoleTone::~ConsoleTone() = default;
void ConsoleTone::Start(int, std::chrono::nanoseconds) {}
void ConsoleTone::Stop() {}

}  // namespace quillmere
