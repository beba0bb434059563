// The /proc watchers: a process's system call, sleeps and reads, as Linux reports them.
#include "tests/terminal/process_watch.h"

#include <sys/syscall.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace quillmere::test {
namespace {

// The first line of /proc/<pid>/<name>; "" when it cannot be read.
std::string ProcLine(int pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::string line;
  std::getline(file, line);
  return line;
}

}  // namespace

bool WaitsForInput(int pid) {
  // "number arg1 arg2 arg3 ...": ppoll's third argument is its timeout.
  std::istringstream call(ProcLine(pid, "syscall"));
  long number = -1;
  std::string fds, count, timeout;
  return call >> number >> fds >> count >> timeout && number == SYS_ppoll && timeout == "0x0";
}

bool Computes(int pid) { return ProcLine(pid, "syscall") == "running"; }

std::string Name(int pid) { return ProcLine(pid, "comm"); }

long Sleeps(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) {
      return std::atol(line.c_str() + line.find(':') + 1);
    }
  }
  return -1;
}

namespace {

long IoCount(int pid, std::string_view name) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  for (std::string line; std::getline(io, line);) {
    if (line.starts_with(name)) return std::atol(line.c_str() + name.size());
  }
  return -1;
}

}  // namespace

long BytesRead(int pid) { return IoCount(pid, "rchar:"); }
long BytesWritten(int pid) { return IoCount(pid, "wchar:"); }

}  // namespace quillmere::test
