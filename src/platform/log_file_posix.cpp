// Log files on Linux. A line is copied into a shared mapping of the file:
// from then on it is in the page cache, and so the file's, whatever becomes
// of the process, without the system call per line that would cost about a
// tenth of a whole rename. Room is reserved a chunk at a time with
// fallocate, so that a full disk is an error of fallocate and never a
// SIGBUS on a page of the mapping; a file system that cannot reserve room or
// map the file gets one write per line instead.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_posix.h"

struct LogFile {
  int descriptor = -1;
  char* mapping = nullptr;  // nullptr: the lines are written with write()
  size_t reserved = 0;      // bytes of the file that are reserved and mapped
  size_t length = 0;        // bytes appended
};

namespace {

// Small enough that a killed run's journal ends in at most this many line
// ends, large enough that reserving is rare.
constexpr size_t log_chunk = 64 * 1024;

bool log_files_written = false;

// The fresh room holds line ends, so that the file of a killed run is
// still text: its lines, then blank lines.
bool reserve_chunk(LogFile* file) {
  const size_t reserved = file->reserved + log_chunk;
  const int error = posix_fallocate(file->descriptor, off_t(file->reserved), off_t(log_chunk));
  if (error != 0) {
    errno = error;
    return false;
  }
  void* mapping =
      file->mapping == nullptr
          ? mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_SHARED, file->descriptor, 0)
          : mremap(file->mapping, file->reserved, reserved, MREMAP_MAYMOVE);
  if (mapping == MAP_FAILED)
    return false;
  file->mapping = static_cast<char*>(mapping);
  std::memset(file->mapping + file->reserved, '\n', log_chunk);
  file->reserved = reserved;
  return true;
}

bool write_all(int descriptor, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(descriptor, bytes, length);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    length -= size_t(written);
  }
  return true;
}

// Gives the reserved room back that no line took.
bool trim_to_length(LogFile* file) {
  if (file->mapping == nullptr)
    return true;
  const bool unmapped = munmap(file->mapping, file->reserved) == 0;
  file->mapping = nullptr;
  return unmapped && ftruncate(file->descriptor, off_t(file->length)) == 0;
}

}  // namespace

void force_log_file_writes(bool writes) {
  log_files_written = writes;
}

LogFile* create_log_file(const char* path) {
  const int descriptor = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (descriptor < 0)
    return nullptr;
  LogFile* file = new LogFile{descriptor};
  if (!log_files_written && !reserve_chunk(file)) {
    // Nothing is appended yet, so writing line by line starts afresh.
    file->reserved = 0;
    if (ftruncate(descriptor, 0) != 0) {
      const int error = errno;
      close_log_file(file, false);
      errno = error;
      return nullptr;
    }
  }
  return file;
}

bool append_to_log_file(LogFile* file, const char* bytes, size_t length) {
  if (file->mapping == nullptr) {
    if (!write_all(file->descriptor, bytes, length))
      return false;
    file->length += length;
    return true;
  }
  while (file->length + length > file->reserved) {
    if (!reserve_chunk(file))
      return false;
  }
  std::memcpy(file->mapping + file->length, bytes, length);
  file->length += length;
  return true;
}

bool close_log_file(LogFile* file, bool sync) {
  const bool kept = trim_to_length(file) && (!sync || fdatasync(file->descriptor) == 0);
  int error = kept ? 0 : errno != 0 ? errno : EIO;
  if (close(file->descriptor) != 0 && error == 0)
    error = errno;
  delete file;
  errno = error;
  return error == 0;
}
