// A FUSE passthrough file system that makes every call slow, as on a network
// share or an NTFS disk behind ntfs-3g: each request that reaches it waits a
// set delay before it is served. The kernel caches no entry and no attribute,
// so every path component costs a lookup, as without a client-side cache.
//
//   slowfs BACKING MOUNTPOINT [--delay-ms N] [--refuse-noreplace]
//          [--refuse-link] [--untyped] [FUSE options, e.g. -f]
//
// --refuse-noreplace answers renameat2's RENAME_NOREPLACE with EINVAL, as a
// file system on the libfuse 2 interface (ntfs-3g) or NFS does;
// --refuse-link answers link() with EPERM, as SMB shares do; --untyped lists
// entries without their types, as many FUSE file systems do, so that a
// walker must look each entry up to tell a directory. Inode numbers
// are the backing file system's, so that identities stay what they are.
#define FUSE_USE_VERSION 35

#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Options {
  int backing = -1;
  long delay_us = 1000;
  bool refuse_noreplace = false;
  bool refuse_link = false;
  bool untyped = false;
};

Options options;

void wait_a_call() {
  if (options.delay_us <= 0)
    return;
  timespec delay{options.delay_us / 1000000, (options.delay_us % 1000000) * 1000};
  while (nanosleep(&delay, &delay) != 0 && errno == EINTR) {
  }
}

// The path below the backing directory: "/" is the directory itself.
const char* backing_path(const char* path) {
  return path[1] == 0 ? "." : path + 1;
}

int result(int value) {
  return value < 0 ? -errno : value;
}

void* slow_init(fuse_conn_info*, fuse_config* config) {
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->use_ino = 1;
  config->readdir_ino = 1;
  config->hard_remove = 1;
  return nullptr;
}

int slow_getattr(const char* path, struct stat* status, fuse_file_info* file) {
  wait_a_call();
  if (file != nullptr && file->fh != 0)
    return result(fstat(int(file->fh), status));
  return result(fstatat(options.backing, backing_path(path), status, AT_SYMLINK_NOFOLLOW));
}

int slow_readlink(const char* path, char* buffer, size_t size) {
  wait_a_call();
  const ssize_t length = readlinkat(options.backing, backing_path(path), buffer, size - 1);
  if (length < 0)
    return -errno;
  buffer[length] = 0;
  return 0;
}

int slow_mknod(const char* path, mode_t mode, dev_t device) {
  wait_a_call();
  return result(mknodat(options.backing, backing_path(path), mode, device));
}

int slow_mkdir(const char* path, mode_t mode) {
  wait_a_call();
  return result(mkdirat(options.backing, backing_path(path), mode));
}

int slow_unlink(const char* path) {
  wait_a_call();
  return result(unlinkat(options.backing, backing_path(path), 0));
}

int slow_rmdir(const char* path) {
  wait_a_call();
  return result(unlinkat(options.backing, backing_path(path), AT_REMOVEDIR));
}

int slow_symlink(const char* target, const char* path) {
  wait_a_call();
  return result(symlinkat(target, options.backing, backing_path(path)));
}

int slow_rename(const char* from, const char* to, unsigned int flags) {
  wait_a_call();
  if (flags != 0 && options.refuse_noreplace)
    return -EINVAL;
  return result(
      renameat2(options.backing, backing_path(from), options.backing, backing_path(to), flags));
}

int slow_link(const char* from, const char* to) {
  wait_a_call();
  if (options.refuse_link)
    return -EPERM;
  return result(linkat(options.backing, backing_path(from), options.backing, backing_path(to), 0));
}

int slow_chmod(const char* path, mode_t mode, fuse_file_info*) {
  wait_a_call();
  return result(fchmodat(options.backing, backing_path(path), mode, 0));
}

int slow_chown(const char* path, uid_t user, gid_t group, fuse_file_info*) {
  wait_a_call();
  return result(fchownat(options.backing, backing_path(path), user, group, AT_SYMLINK_NOFOLLOW));
}

int slow_truncate(const char* path, off_t size, fuse_file_info* file) {
  wait_a_call();
  if (file != nullptr && file->fh != 0)
    return result(ftruncate(int(file->fh), size));
  const int descriptor = openat(options.backing, backing_path(path), O_WRONLY);
  if (descriptor < 0)
    return -errno;
  const int done = result(ftruncate(descriptor, size));
  close(descriptor);
  return done;
}

int slow_utimens(const char* path, const timespec times[2], fuse_file_info*) {
  wait_a_call();
  return result(utimensat(options.backing, backing_path(path), times, AT_SYMLINK_NOFOLLOW));
}

int slow_open(const char* path, fuse_file_info* file) {
  wait_a_call();
  const int descriptor = openat(options.backing, backing_path(path), file->flags & ~O_NOFOLLOW);
  if (descriptor < 0)
    return -errno;
  file->fh = std::uint64_t(descriptor);
  return 0;
}

int slow_create(const char* path, mode_t mode, fuse_file_info* file) {
  wait_a_call();
  const int descriptor = openat(options.backing, backing_path(path), file->flags, mode);
  if (descriptor < 0)
    return -errno;
  file->fh = std::uint64_t(descriptor);
  return 0;
}

int slow_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  wait_a_call();
  return result(int(pread(int(file->fh), buffer, size, offset)));
}

int slow_write(const char*, const char* buffer, size_t size, off_t offset, fuse_file_info* file) {
  wait_a_call();
  return result(int(pwrite(int(file->fh), buffer, size, offset)));
}

int slow_statfs(const char*, struct statvfs* status) {
  wait_a_call();
  return result(fstatvfs(options.backing, status));
}

int slow_flush(const char*, fuse_file_info*) {
  wait_a_call();
  return 0;
}

int slow_release(const char*, fuse_file_info* file) {
  wait_a_call();
  close(int(file->fh));
  return 0;
}

int slow_fsync(const char*, int data_only, fuse_file_info* file) {
  wait_a_call();
  return result(data_only != 0 ? fdatasync(int(file->fh)) : fsync(int(file->fh)));
}

int slow_opendir(const char* path, fuse_file_info* file) {
  wait_a_call();
  const int descriptor = openat(options.backing, backing_path(path), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0)
    return -errno;
  DIR* directory = fdopendir(descriptor);
  if (directory == nullptr) {
    close(descriptor);
    return -errno;
  }
  file->fh = reinterpret_cast<std::uint64_t>(directory);
  return 0;
}

// Hands over every entry in one answer, with its type, as most file systems
// do; the kernel asks again, which is one more call, at the end.
int slow_readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset,
                 fuse_file_info* file, fuse_readdir_flags) {
  wait_a_call();
  DIR* directory = reinterpret_cast<DIR*>(file->fh);
  if (offset != 0)
    return 0;
  rewinddir(directory);
  while (dirent* entry = readdir(directory)) {
    struct stat status {};
    status.st_ino = entry->d_ino;
    status.st_mode = options.untyped ? 0 : mode_t(entry->d_type) << 12;
    if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags(0)) != 0)
      break;
  }
  return 0;
}

int slow_releasedir(const char*, fuse_file_info* file) {
  wait_a_call();
  closedir(reinterpret_cast<DIR*>(file->fh));
  return 0;
}

int slow_access(const char* path, int mask) {
  wait_a_call();
  return result(faccessat(options.backing, backing_path(path), mask, AT_SYMLINK_NOFOLLOW));
}

const fuse_operations operations = [] {
  fuse_operations table{};
  table.getattr = slow_getattr;
  table.readlink = slow_readlink;
  table.mknod = slow_mknod;
  table.mkdir = slow_mkdir;
  table.unlink = slow_unlink;
  table.rmdir = slow_rmdir;
  table.symlink = slow_symlink;
  table.rename = slow_rename;
  table.link = slow_link;
  table.chmod = slow_chmod;
  table.chown = slow_chown;
  table.truncate = slow_truncate;
  table.open = slow_open;
  table.read = slow_read;
  table.write = slow_write;
  table.statfs = slow_statfs;
  table.flush = slow_flush;
  table.release = slow_release;
  table.fsync = slow_fsync;
  table.opendir = slow_opendir;
  table.readdir = slow_readdir;
  table.releasedir = slow_releasedir;
  table.init = slow_init;
  table.access = slow_access;
  table.create = slow_create;
  table.utimens = slow_utimens;
  return table;
}();

[[noreturn]] void usage() {
  std::fprintf(stderr,
               "usage: slowfs BACKING MOUNTPOINT [--delay-ms N] [--refuse-noreplace] "
               "[--refuse-link] [--untyped] [FUSE options]\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    usage();
  options.backing = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (options.backing < 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<char*> fuse_arguments = {argv[0], argv[2]};
  static char multithreaded_options[] = "-omax_threads=64";
  fuse_arguments.push_back(multithreaded_options);
  for (int i = 3; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--delay-ms" && i + 1 < argc) {
      options.delay_us = long(std::atof(argv[++i]) * 1000);
    } else if (argument == "--refuse-noreplace") {
      options.refuse_noreplace = true;
    } else if (argument == "--refuse-link") {
      options.refuse_link = true;
    } else if (argument == "--untyped") {
      options.untyped = true;
    } else {
      fuse_arguments.push_back(argv[i]);
    }
  }
  umask(0);
  return fuse_main(int(fuse_arguments.size()), fuse_arguments.data(), &operations, nullptr);
}
