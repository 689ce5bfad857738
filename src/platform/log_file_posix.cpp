// Log files on Linux. A line is copied into a shared mapping of the file:
// from then on it is in the page cache, and so the file's, whatever becomes
// of the process, without the system call per line that would cost about a
// tenth of a whole rename. Room is reserved a chunk at a time with
// fallocate, so that a full disk is an error of fallocate and never a
// SIGBUS on a page of the mapping; a file system that cannot reserve room or
// map the file gets one write per line instead.
//
// The file of a process killed at any instant is its whole lines, then at
// most one line cut short, then a tail of line ends and zero bytes: fresh
// room holds zero bytes until it is filled with line ends, and a line is
// copied only once all the room it needs is filled. Another process that
// makes the file shorter turns a copy into a fault on a page past its end;
// that fault is caught, and the file is reported as cut.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/log_file_posix.h"
#include "platform/platform.h"
#include "platform/platform_posix.h"

struct LogFile {
  int descriptor = -1;
  // Made without a name, which it gets together with its first bytes.
  bool unnamed = false;
  std::string path;
  // Whether the bytes after the first go through a mapping, if it can be had.
  bool to_map = false;
  bool mapped = false;      // false: the bytes are written with write()
  char* window = nullptr;   // the mapped room that the next bytes go to
  size_t window_start = 0;  // its offset in the file, a multiple of the page size
  size_t window_size = 0;
  size_t reserved = 0;  // the end of the room reserved, where the window ends
  size_t length = 0;    // bytes appended
  // Another process made the file shorter than this process had made it.
  bool cut = false;
};

namespace {

// Small enough that a killed run's journal ends in at most this many line
// ends, large enough that reserving is rare. Only the room that the next
// lines go to is mapped, so that a long journal costs no memory.
constexpr size_t log_chunk = 64 * 1024;

bool log_files_written = false;
LogFileStepHook step_hook = nullptr;

void step(LogFileStep reached) {
  if (step_hook != nullptr)
    step_hook(reached);
}

// A fault on a page of the mapping past the end of the file jumps back out
// of the copy that made it. Only faults inside the room being copied to are
// taken; any other SIGBUS gets the default action.
sigjmp_buf fault_return;
volatile sig_atomic_t copy_in_progress = 0;
char* volatile copy_start = nullptr;
volatile size_t copy_size = 0;
struct sigaction earlier_bus_action;
int files_guarded = 0;

void on_bus_error(int signal_number, siginfo_t* info, void*) {
  const char* address = static_cast<const char*>(info->si_addr);
  if (copy_in_progress != 0 && address >= copy_start && address < copy_start + copy_size) {
    copy_in_progress = 0;
    siglongjmp(fault_return, 1);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);
}

void guard_against_faults() {
  if (files_guarded++ > 0)
    return;
  struct sigaction action {};
  action.sa_sigaction = on_bus_error;
  // Not deferred, so that the jump out leaves SIGBUS unblocked without
  // saving and restoring the signal mask around every copy.
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &earlier_bus_action);
}

void stop_guarding() {
  if (--files_guarded == 0)
    sigaction(SIGBUS, &earlier_bus_action, nullptr);
}

// Copies the bytes into the mapping, or fills it with line ends when bytes
// is null. False when the room is no longer the file's.
bool copy_guarded(char* target, const char* bytes, size_t length) {
  if (sigsetjmp(fault_return, 0) != 0)
    return false;
  copy_start = target;
  copy_size = length;
  copy_in_progress = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (bytes == nullptr) {
    std::memset(target, '\n', length);
  } else {
    std::memcpy(target, bytes, length);
  }
  std::atomic_signal_fence(std::memory_order_seq_cst);
  copy_in_progress = 0;
  return true;
}

bool mark_cut(LogFile* file) {
  file->cut = true;
  errno = EIO;
  return false;
}

// Whether another process made the file shorter than this process made it:
// shorter than the room reserved, or, written with write(), than what was
// appended.
bool made_shorter(const LogFile* file) {
  struct stat status;
  const size_t made = file->mapped ? file->reserved : file->length;
  return fstat(file->descriptor, &status) == 0 && size_t(status.st_size) < made;
}

size_t page_size() {
  static const size_t size = size_t(sysconf(_SC_PAGESIZE));
  return size;
}

bool unmap_window(LogFile* file) {
  if (file->window == nullptr)
    return true;
  const bool unmapped = munmap(file->window, file->window_size) == 0;
  file->window = nullptr;
  return unmapped;
}

// Reserves room for at least needed more bytes, maps it from the page that
// the next byte goes to, and fills what is new of it with line ends, before
// any of the next bytes is copied.
bool move_window(LogFile* file, size_t needed) {
  step(LogFileStep::start);
  if (file->reserved > 0 && made_shorter(file))
    return mark_cut(file);
  const size_t start = file->length - file->length % page_size();
  const size_t size = (file->length - start + needed + log_chunk) / log_chunk * log_chunk;
  const int error = posix_fallocate(file->descriptor, off_t(file->reserved),
                                    off_t(start + size - file->reserved));
  if (error != 0) {
    errno = error;
    return false;
  }
  step(LogFileStep::reserved);
  void* window =
      mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file->descriptor, off_t(start));
  if (window == MAP_FAILED)
    return false;
  step(LogFileStep::mapped);
  char* fresh = static_cast<char*>(window) + (file->reserved - start);
  const size_t fresh_size = start + size - file->reserved;
  const size_t half = fresh_size / 2;
  if (!copy_guarded(fresh, nullptr, half)) {
    munmap(window, size);
    return mark_cut(file);
  }
  step(LogFileStep::half_filled);
  if (!copy_guarded(fresh + half, nullptr, fresh_size - half)) {
    munmap(window, size);
    return mark_cut(file);
  }
  step(LogFileStep::filled);
  const bool unmapped = unmap_window(file);
  file->window = static_cast<char*>(window);
  file->window_start = start;
  file->window_size = size;
  file->reserved = start + size;
  step(LogFileStep::moved);
  return unmapped;
}

bool copy_into_mapping(LogFile* file, const char* bytes, size_t length) {
  if (file->cut) {
    errno = EIO;
    return false;
  }
  if (file->reserved - file->length < length && !move_window(file, length))
    return false;
  char* target = file->window + (file->length - file->window_start);
  // In two parts, so that a test can stop the process with a line half
  // copied.
  const size_t half = length / 2;
  if (!copy_guarded(target, bytes, half))
    return mark_cut(file);
  step(LogFileStep::half_copied);
  if (!copy_guarded(target + half, bytes + half, length - half))
    return mark_cut(file);
  file->length += length;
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

// Gives the reserved room back that no line took. A file that another
// process cut is left as it is: growing it back would fill it with zero
// bytes where its lines were.
bool trim_to_length(LogFile* file) {
  const bool unmapped = unmap_window(file);
  if (file->cut || made_shorter(file))
    return mark_cut(file);
  return !file->mapped || (unmapped && ftruncate(file->descriptor, off_t(file->length)) == 0);
}

// Makes the file by its name and writes what the unnamed one holds into it.
bool make_anew(LogFile* file) {
  const int named =
      open(file->path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_CREAT | O_EXCL, 0666);
  if (named < 0)
    return false;
  std::string bytes(file->length, '\0');
  if (pread(file->descriptor, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size()) ||
      !write_all(named, bytes.data(), bytes.size())) {
    const int error = errno;
    close(named);
    unlink(file->path.c_str());
    errno = error;
    return false;
  }
  close(file->descriptor);
  file->descriptor = named;
  file->unnamed = false;
  return true;
}

std::string directory_of(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr)
    return ".";
  return slash == path ? "/" : std::string(path, size_t(slash - path));
}

// Links the file made without a name to its path, which must still be free.
// Linking a descriptor takes a privilege that the link of its name in /proc
// does not; where neither can be had, the file is made anew by its name
// and the bytes written again.
bool give_name(LogFile* file) {
  if (linkat(file->descriptor, "", AT_FDCWD, file->path.c_str(), AT_EMPTY_PATH) != 0) {
    char proc_path[64];
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", file->descriptor);
    if (errno == EEXIST ||
        linkat(AT_FDCWD, proc_path, AT_FDCWD, file->path.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      return errno != EEXIST && errno != EACCES && errno != ENOSPC && make_anew(file);
    }
  }
  file->unnamed = false;
  return true;
}

}  // namespace

void force_log_file_writes(bool writes) {
  log_files_written = writes;
}

void set_log_file_step_hook(LogFileStepHook hook) {
  step_hook = hook;
}

LogFile* create_log_file(const char* path) {
  // Whether the name can be taken is known only once the file gets it, so
  // what would stop that is found out first.
  struct stat status;
  if (path[0] == 0) {
    errno = ENOENT;
    return nullptr;
  }
  if (lstat(path, &status) == 0) {
    errno = EEXIST;
    return nullptr;
  }
  if (errno != ENOENT)
    return nullptr;
  // Written line by line, the lines go to the end of the file, so that a
  // file that another process cut stays shorter than what was appended.
  const int flags = O_RDWR | O_APPEND | O_CLOEXEC;
  const std::string directory = directory_of(path);
  int descriptor = open(directory.c_str(), flags | O_TMPFILE, 0666);
  const bool unnamed = descriptor >= 0;
  if (!unnamed)
    descriptor = open(path, flags | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0)
    return nullptr;
  guard_against_faults();
  return new LogFile{descriptor, unnamed, path, !log_files_written};
}

bool append_to_log_file(LogFile* file, const char* bytes, size_t length) {
  if (file->mapped)
    return copy_into_mapping(file, bytes, length);
  if (!write_all(file->descriptor, bytes, length))
    return false;
  file->length += length;
  if (file->unnamed && !give_name(file))
    return false;
  // The room after the first bytes is mapped, where it can be.
  if (file->to_map) {
    file->to_map = false;
    file->reserved = file->length;
    file->mapped = move_window(file, 0);
    if (!file->mapped) {
      unmap_window(file);
      file->reserved = 0;
      if (ftruncate(file->descriptor, off_t(file->length)) != 0)
        return false;
    }
  }
  return true;
}

bool log_file_was_cut(LogFile* file) {
  if (!file->cut && made_shorter(file))
    file->cut = true;
  return file->cut;
}

bool close_log_file(LogFile* file, bool sync) {
  const bool named = !file->unnamed || give_name(file);
  const bool kept = named && trim_to_length(file) && (!sync || fdatasync(file->descriptor) == 0);
  int error = kept ? 0 : errno != 0 ? errno : EIO;
  if (close(file->descriptor) != 0 && error == 0)
    error = errno;
  stop_guarding();
  delete file;
  errno = error;
  return error == 0;
}
