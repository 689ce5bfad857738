// What undo needs of Linux beyond the walk: the identity of an entry, which
// the journal records before each rename and undo compares, and directories
// reached one component at a time, without following a symbolic link, to
// rename in through their descriptors.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/utf8_names.h"

struct HeldDirectory {
  int descriptor;
  // The path that reached it, for the way of renaming that takes paths.
  std::u16string path;
};

namespace {

constexpr int path_bytes_capacity = 4096;

// The magic numbers of FAT and exFAT, whose inode numbers are made up at
// each mount: an identity recorded there would not be found again.
constexpr long msdos_magic = 0x4d44;
constexpr long exfat_magic = 0x2011BAB0;

// Whether inode numbers of the device last as long as its entries; asked of
// the file system once per device, through the directory when it is open
// (directory >= 0), else by some_path.
bool lasting_identities(dev_t device, const char* some_path, int directory) {
  static dev_t known_device = 0;
  static bool known_lasting = true;
  static bool known = false;
  if (known && device == known_device)
    return known_lasting;
  struct statfs status;
  const int asked = directory >= 0 || some_path == nullptr ? fstatfs(directory, &status)
                                                           : statfs(some_path, &status);
  if (asked != 0)
    return true;
  const long type = long(status.f_type);
  known_device = device;
  known_lasting = type != msdos_magic && type != exfat_magic;
  known = true;
  return known_lasting;
}

// The identity of the entry at path, relative to the directory, not
// followed; false when there is none, with errno set.
bool identity_at(int directory, const char* path, EntryIdentity* identity) {
  struct statx status;
  if (statx(directory, path, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO | STATX_BTIME,
            &status) != 0) {
    return false;
  }
  identity->device = std::uint64_t(makedev(status.stx_dev_major, status.stx_dev_minor));
  identity->node = std::uint64_t(status.stx_ino);
  identity->birth =
      (status.stx_mask & STATX_BTIME) == 0
          ? 0
          : std::uint64_t(status.stx_btime.tv_sec) * 1000000000u + status.stx_btime.tv_nsec;
  return true;
}

// The directory that holds the entry at path, as a path of its own.
void parent_of(const char* path, char* parent) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) {
    std::strcpy(parent, ".");
  } else if (slash == path) {
    std::strcpy(parent, "/");
  } else {
    std::memcpy(parent, path, size_t(slash - path));
    parent[slash - path] = 0;
  }
}

bool is_dot_component(const std::u16string& component) {
  return component == u"." || component == u"..";
}

// Opens one component below the directory, never through a link: a link,
// which O_NOFOLLOW with O_DIRECTORY refuses like any entry that is not a
// directory, is told apart by looking at it.
int open_component(int directory, const char* name, int* error) {
  const int opened = openat(directory, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened >= 0)
    return opened;
  *error = errno;
  struct stat status;
  if ((*error == ENOTDIR || *error == ELOOP) &&
      fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)) {
    *error = ELOOP;
  } else if (*error == ELOOP) {
    *error = ENOTDIR;
  }
  return -1;
}

bool flag_refused(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

}  // namespace

bool lasting_entry_identity(const char16_t* path, EntryIdentity* identity) {
  char bytes[path_bytes_capacity];
  if (!encode_name_units(path, bytes, sizeof bytes) || !identity_at(AT_FDCWD, bytes, identity))
    return false;
  char parent[path_bytes_capacity];
  parent_of(bytes, parent);
  return lasting_identities(dev_t(identity->device), parent, -1);
}

bool lasting_identity_at(int directory, const char* name, EntryIdentity* identity) {
  return identity_at(directory, name, identity) &&
         lasting_identities(dev_t(identity->device), nullptr, directory);
}

bool real_directory_path(const char16_t* path, char16_t* out, int capacity) {
  char bytes[path_bytes_capacity];
  if (!encode_name_units(path, bytes, sizeof bytes))
    return false;
  char* real = realpath(bytes, nullptr);
  if (real == nullptr)
    return false;
  struct stat status;
  const bool directory = stat(real, &status) == 0 && S_ISDIR(status.st_mode);
  const int units = directory ? decode_name_bytes(real, int(std::strlen(real)), out, capacity) : 0;
  std::free(real);
  return directory && units < capacity - 1;
}

bool backslash_separates() {
  return false;
}

HeldDirectory* hold_directory(const HeldDirectory* base, const char16_t* path, int* error) {
  const std::u16string text(path);
  if (base == nullptr && (text.empty() || text[0] != u'/')) {
    *error = EINVAL;
    return nullptr;
  }
  int directory = base == nullptr ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : fcntl(base->descriptor, F_DUPFD_CLOEXEC, 0);
  if (directory < 0) {
    *error = errno;
    return nullptr;
  }
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(u'/', at);
    if (end == std::u16string::npos)
      end = text.size();
    const std::u16string component = text.substr(at, end - at);
    at = end + 1;
    if (component.empty())
      continue;
    char name[path_bytes_capacity];
    if (is_dot_component(component) || !encode_name_units(component.c_str(), name, sizeof name)) {
      close(directory);
      *error = EINVAL;
      return nullptr;
    }
    const int below = open_component(directory, name, error);
    close(directory);
    if (below < 0)
      return nullptr;
    directory = below;
  }
  if (base == nullptr)
    return new HeldDirectory{directory, text};
  return new HeldDirectory{directory, text.empty() ? base->path : base->path + u"/" + text};
}

void release_directory(HeldDirectory* directory) {
  close(directory->descriptor);
  delete directory;
}

int find_held_entry(const HeldDirectory* directory, const char16_t* name, EntryIdentity* identity,
                    bool* known) {
  char bytes[path_bytes_capacity];
  if (!encode_name_units(name, bytes, sizeof bytes))
    return ENOENT;
  if (!identity_at(directory->descriptor, bytes, identity))
    return errno == ENOTDIR ? ENOENT : errno;
  *known = lasting_identities(dev_t(identity->device), nullptr, directory->descriptor);
  return 0;
}

// renameat2 with RENAME_NOREPLACE through the held directory. A file system
// that refuses the flag gets the ways of rename_entry, by the paths that
// reached the directory.
int rename_held_entry(const HeldDirectory* directory, const char16_t* old_name,
                      const char16_t* new_name) {
  char old_bytes[path_bytes_capacity];
  char new_bytes[path_bytes_capacity];
  if (!encode_name_units(old_name, old_bytes, sizeof old_bytes) ||
      !encode_name_units(new_name, new_bytes, sizeof new_bytes)) {
    return EILSEQ;
  }
  if (renameat2(directory->descriptor, old_bytes, directory->descriptor, new_bytes,
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int error = errno;
  if (!flag_refused(error))
    return error;
  const std::u16string old_path = directory->path + u"/" + old_name;
  const std::u16string new_path = directory->path + u"/" + new_name;
  return rename_entry(old_path.c_str(), new_path.c_str());
}
