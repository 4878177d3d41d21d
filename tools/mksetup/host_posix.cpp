#include "tools/mksetup/host.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "base/error.h"
#include "base/strings.h"

namespace setup {
namespace {

namespace fs = std::filesystem;

std::string QuotedPath(const fs::path& path) { return Quoted(Utf8FromPath(path)); }
std::string Reason() { return std::strerror(errno); }

// Closes a descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, reporting what close reports.
  bool Close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_;
};

}  // namespace

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
  if (S_ISDIR(info.st_mode)) throw Error("Cannot read " + QuotedPath(path) + ": it is a folder");
  std::vector<uint8_t> bytes;
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<size_t>(info.st_size));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw Error("Cannot read " + QuotedPath(path) + ": " + Reason());
    if (n == 0) return bytes;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
}

unsigned FileMode(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0755;
}

void WriteFileReplacing(const fs::path& path, std::span<const uint8_t> bytes, unsigned mode) {
  std::string temporary = path.string() + ".XXXXXX";
  FileDescriptor file(::mkstemp(temporary.data()));
  if (file.get() < 0) throw Error("Cannot create a file beside " + QuotedPath(path) + ": " + Reason());
  try {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(file.get(), bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw Error("Cannot write " + Quoted(temporary) + ": " + Reason());
      done += static_cast<size_t>(n);
    }
    if (::fchmod(file.get(), mode) != 0 || !file.Close()) throw Error("Cannot write " + Quoted(temporary) + ": " + Reason());
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw Error("Cannot create " + QuotedPath(path) + ": " + Reason());
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

unsigned UsableCores() {
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&cores));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

fs::path OwnExecutable() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self;
}

}  // namespace setup
