// OutputFile: O_TMPFILE and linkat, or a named temporary file and an ending signal's unlink.
#include "cli/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>

#include "answers/shown.h"
#include "cli/descriptor_streams.h"
#include "cli/line_sink.h"
#include "cli/questions.h"

namespace quillmere {

namespace {

// ---------------------------------------------------------------------------
// A named temporary file is removed by an ending signal: the handler only
// unlinks it (async-signal-safe) and ends the process by the same signal.
// The command line has no terminal of its own to hand back, so these are
// the only handlers it sets.

constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
char g_named[PATH_MAX + 1];  // the name to unlink; empty while there is none
struct sigaction g_before[std::size(kEndingSignals)];

extern "C" void RemoveAndEnd(int signal) {
  if (g_named[0] != '\0') unlink(g_named);
  g_named[0] = '\0';
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);  // delivered once the handler returns: the signal stays blocked till then
}

// Arms the handlers for `name` (a signal ignored at start stays ignored).
void ArmRemoval(const std::string& name) {
  if (name.size() > PATH_MAX) return;
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  std::memcpy(g_named, name.c_str(), name.size() + 1);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    struct sigaction handler {};
    handler.sa_handler = RemoveAndEnd;
    sigfillset(&handler.sa_mask);
    sigaction(kEndingSignals[i], nullptr, &g_before[i]);
    if (g_before[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &handler, nullptr);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void DisarmRemoval() {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  if (g_named[0] != '\0') {
    g_named[0] = '\0';
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      sigaction(kEndingSignals[i], &g_before[i], nullptr);
    }
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

// ---------------------------------------------------------------------------

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path`, which is not there, with its symbolic links followed, as far as
// they lead (a link to a file not there yet leads to where it will be); 0
// or the errno (ELOOP).
int Followed(std::string& path) {
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    if (n < 0) return errno;
    const std::string to(target, static_cast<std::size_t>(n));
    path = to.starts_with('/') ? to : FolderOf(path) + "/" + to;
  }
  return ELOOP;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// close(2) is not retried on EINTR: on Linux the descriptor is gone either way.
int Closed(int fd) { return close(fd) == 0 ? 0 : errno; }

}  // namespace

std::variant<std::unique_ptr<OutputFile>, std::string> OutputFile::Open(const std::string& name,
                                                                        Temporary temporary) {
  std::unique_ptr<OutputFile> file(new OutputFile);
  file->shown_ = name.empty() ? Shown(name) : name;
  auto refused = [&](int error) { return FailureText(file->shown_, error); };
  if (name.empty()) return refused(ENOENT);
  struct stat st {};
  const bool exists = stat(name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return refused(errno);
  file->target_ = name;
  if (exists && S_ISREG(st.st_mode)) {
    // Its own path, links followed, /dev/stdout's and /proc's among them.
    char* real = realpath(name.c_str(), nullptr);
    if (real == nullptr) return refused(errno);
    file->target_ = real;
    std::free(real);
  } else if (!exists) {
    if (const int error = Followed(file->target_)) return refused(error);
  }

  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO, a folder (refused by open): written straight.
    file->fd_ = open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (file->fd_ < 0) return refused(errno);
    file->straight_ = true;
  } else {
    file->folder_ = FolderOf(file->target_);
    const mode_t mode = exists ? (st.st_mode & 07777) : NewFileMode();
    if (temporary == Temporary::kUnnamedWhereItCan) {
      file->fd_ = open(file->folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
      if (file->fd_ >= 0) {
        file->unnamed_ = true;
      } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return refused(errno);
      }
    }
    if (file->fd_ < 0) {
      std::string pattern = file->folder_ + "/.quillmere-XXXXXX";
      file->fd_ = mkostemp(pattern.data(), O_CLOEXEC);
      if (file->fd_ < 0) return refused(errno);
      file->named_ = pattern;
      ArmRemoval(file->named_);
    }
    // The owner stays where it may (as root); the mode always.
    if (exists && fchown(file->fd_, st.st_uid, st.st_gid) != 0 && errno != EPERM) {
      return refused(errno);
    }
    if (fchmod(file->fd_, mode) != 0) return refused(errno);
  }
  file->sink_ = std::make_unique<DescriptorSink>(file->fd_);
  return file;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) close(fd_);
  RemoveNamed();
}

void OutputFile::RemoveNamed() {
  if (named_.empty()) return;
  unlink(named_.c_str());
  DisarmRemoval();
  named_.clear();
}

int OutputFile::Commit() {
  if (straight_) {
    const int error = Closed(fd_);
    fd_ = -1;
    return error;
  }
  const int error = Replace();
  if (error != 0) RemoveNamed();
  return error;
}

int OutputFile::Replace() {
  if (fsync(fd_) != 0) return errno;
  if (unnamed_) {
    // The file gets a name beside FILE, to be renamed over it: linkat cannot
    // replace a file. An ending signal from here on removes the name.
    const std::string from = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      std::string name =
          folder_ + "/.quillmere-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
      ArmRemoval(name);
      if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        named_ = std::move(name);
        break;
      }
      const int error = errno;
      DisarmRemoval();
      if (error != EEXIST || attempt == 100) return error;
    }
  }
  const int closed = Closed(fd_);
  fd_ = -1;
  if (closed != 0) return closed;
  if (rename(named_.c_str(), target_.c_str()) != 0) return errno;
  named_.clear();
  DisarmRemoval();
  // The rename itself is made durable with the folder.
  const int folder = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    fsync(folder);
    close(folder);
  }
  return 0;
}

int AnswerToOutput(const Question& question, ByteSource& in, bool in_is_terminal,
                   std::ostream& err) {
  if (!question.output) {
    DescriptorSink out(STDOUT_FILENO);
    if (!IsPipeOrSocket(STDOUT_FILENO)) {
      return AnswerQuestion(question, {in, in_is_terminal, out, err});
    }
    WholeLineSink lines(out, PIPE_BUF);
    return AnswerQuestion(question, {in, in_is_terminal, lines, err});
  }
  std::variant<std::unique_ptr<OutputFile>, std::string> opened =
      OutputFile::Open(*question.output);
  if (const std::string* refusal = std::get_if<std::string>(&opened)) {
    err << "quillmere: " + *refusal + "\n" << std::flush;
    return 2;
  }
  OutputFile& file = *std::get<std::unique_ptr<OutputFile>>(opened);
  int status;
  if (file.Straight()) {
    WholeLineSink lines(file.Sink(), PIPE_BUF);
    status = AnswerQuestion(question, {in, in_is_terminal, lines, err, file.Name()});
  } else {
    status = AnswerQuestion(question, {in, in_is_terminal, file.Sink(), err, file.Name()});
  }
  if (status == 2 && !file.Straight()) {
    err << "quillmere: " + file.Name() + ": left as it was\n" << std::flush;
    return 2;
  }
  if (const int error = file.Commit()) {
    err << "quillmere: " + FailureText(file.Name(), error) +
               (file.Straight() ? "\n" : " (left as it was)\n")
        << std::flush;
    return 2;
  }
  return status;
}

}  // namespace quillmere
