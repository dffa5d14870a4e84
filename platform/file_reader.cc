#include "platform/file_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace platform {

namespace {

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

ReadFileResult ReadWholeFile(const std::string& path, size_t max_bytes, std::string* out) noexcept {
  out->clear();
  // Non-blocking, so a FIFO with no writer cannot hang the open; the type check below
  // then refuses it.
  FdCloser file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) return ReadFileResult::kCannotOpen;
  struct stat st;
  if (::fstat(file.fd, &st) != 0) return ReadFileResult::kReadError;
  if (!S_ISREG(st.st_mode)) return ReadFileResult::kNotRegular;
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) return ReadFileResult::kTooLarge;
  try {
    out->resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
      // One spare byte past the cap tells a file that grew after fstat.
      if (have == out->size()) {
        if (have > max_bytes) break;
        out->resize(have < max_bytes ? std::min(max_bytes + 1, have + 4096 + have / 2)
                                     : max_bytes + 1);
      }
      const ssize_t n = ::read(file.fd, out->data() + have, out->size() - have);
      if (n < 0) {
        if (errno == EINTR) continue;
        out->clear();
        return ReadFileResult::kReadError;
      }
      if (n == 0) break;
      have += static_cast<size_t>(n);
    }
    if (have > max_bytes) {
      out->clear();
      return ReadFileResult::kTooLarge;
    }
    out->resize(have);
    return ReadFileResult::kOk;
  } catch (const std::bad_alloc&) {
    out->clear();
    out->shrink_to_fit();
    return ReadFileResult::kOutOfMemory;
  }
}

}  // namespace platform
