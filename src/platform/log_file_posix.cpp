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

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/platform_posix.h"

struct LogFile {
  int descriptor = -1;
  bool mapped = false;      // false: the bytes are written with write()
  char* window = nullptr;   // the mapped chunk that the next bytes go to
  size_t window_start = 0;  // its offset in the file
  size_t length = 0;        // bytes appended
};

namespace {

// Only one chunk is mapped at a time, so that a long journal costs no
// memory. Small enough that a killed run's journal ends in at most this many
// line ends, large enough that reserving is rare.
constexpr size_t log_chunk = 64 * 1024;

bool log_files_written = false;

// Reserves and maps the chunk at the offset. The fresh room holds line ends,
// so that the file of a killed run is still text: its lines, then blank
// lines.
bool map_chunk(LogFile* file, size_t offset) {
  const int error = posix_fallocate(file->descriptor, off_t(offset), off_t(log_chunk));
  if (error != 0) {
    errno = error;
    return false;
  }
  void* window =
      mmap(nullptr, log_chunk, PROT_READ | PROT_WRITE, MAP_SHARED, file->descriptor, off_t(offset));
  if (window == MAP_FAILED)
    return false;
  file->window = static_cast<char*>(window);
  file->window_start = offset;
  std::memset(file->window, '\n', log_chunk);
  return true;
}

bool unmap_window(LogFile* file) {
  if (file->window == nullptr)
    return true;
  const bool unmapped = munmap(file->window, log_chunk) == 0;
  file->window = nullptr;
  return unmapped;
}

bool copy_into_mapping(LogFile* file, const char* bytes, size_t length) {
  while (length > 0) {
    const size_t window_end = file->window_start + log_chunk;
    if (file->window == nullptr || file->length == window_end) {
      if (!unmap_window(file) || !map_chunk(file, file->length))
        return false;
      continue;
    }
    const size_t part = std::min(length, window_end - file->length);
    std::memcpy(file->window + (file->length - file->window_start), bytes, part);
    file->length += part;
    bytes += part;
    length -= part;
  }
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
  if (!file->mapped)
    return true;
  const bool unmapped = unmap_window(file);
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
  file->mapped = !log_files_written && map_chunk(file, 0);
  // Nothing is appended yet, so writing line by line starts afresh.
  if (!file->mapped && ftruncate(descriptor, 0) != 0) {
    const int error = errno;
    close_log_file(file, false);
    errno = error;
    return nullptr;
  }
  return file;
}

bool append_to_log_file(LogFile* file, const char* bytes, size_t length) {
  if (file->mapped)
    return copy_into_mapping(file, bytes, length);
  if (!write_all(file->descriptor, bytes, length))
    return false;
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
