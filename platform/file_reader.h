// One whole-file reader for every file the program reads (layouts, language file,
// INI files, images): it never blocks on a FIFO or a device, refuses what is not a
// regular file, reads at most a stated number of bytes and never throws. Safe from
// any thread.
#ifndef PLATFORM_FILE_READER_H_
#define PLATFORM_FILE_READER_H_

#include <cstddef>
#include <string>

namespace platform {

enum class ReadFileResult {
  kOk,
  kCannotOpen,   // missing, unreadable, or a path that is not a file of ours to read
  kNotRegular,   // a FIFO, a device, a socket or a directory
  kTooLarge,     // longer than the cap (also when it grew past it while being read)
  kReadError,
  kOutOfMemory,
};

// Reads the file at `path` (UTF-8) into `out`, which is cleared first and left empty
// on failure.
ReadFileResult ReadWholeFile(const std::string& path, size_t max_bytes, std::string* out) noexcept;

}  // namespace platform

#endif  // PLATFORM_FILE_READER_H_
