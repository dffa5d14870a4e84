// Special files that every reader must refuse without blocking or reading
// without end: a FIFO that no one writes to, and /dev/zero.
#ifndef UI_FOUNDATION_TEST_SPECIAL_FILES_H_
#define UI_FOUNDATION_TEST_SPECIAL_FILES_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace ui::test {

// A new FIFO at |path| (an old file there is replaced); empty on failure.
inline std::string MakeFifo(const std::string& path) {
  ::unlink(path.c_str());
  return ::mkfifo(path.c_str(), 0600) == 0 ? path : std::string();
}

// Runs |read| on another thread and tells whether it came back within a few
// seconds. A read stuck opening |fifo| is then released by opening the other
// end, so that a failing test still ends.
inline bool FinishesPromptly(const std::string& fifo, const std::function<void()>& read) {
  std::future<void> done = std::async(std::launch::async, read);
  if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
    return true;
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (writer >= 0)
    ::close(writer);
  done.wait();
  return false;
}

}  // namespace ui::test

#endif  // UI_FOUNDATION_TEST_SPECIAL_FILES_H_
