// The platform layer on Linux: names are bytes, decoded and encoded by
// utf8_names; console text goes through our UTF-8 encoder or glibc's iconv.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <wctype.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "platform/platform_posix.h"
#include "platform/utf16.h"
#include "platform/utf8_names.h"

const char platform_line_end[] = "\n";
const PastingShell platform_shell = PastingShell::posix;

namespace {

// Paths of up to 1024 units take at most three bytes a unit.
constexpr int path_bytes_capacity = 4096;

RenameWay rename_way = RenameWay::no_replace_flag;
RenameWindowHook rename_window_hook = nullptr;

long search_opens = 0;

struct CodePageName {
  int code_page;
  const char* iconv_name;
};

constexpr CodePageName code_page_names[] = {
    {437, "CP437"},         {737, "CP737"},          {775, "CP775"},         {850, "CP850"},
    {852, "CP852"},         {855, "CP855"},          {857, "CP857"},         {861, "CP861"},
    {862, "CP862"},         {865, "CP865"},          {866, "CP866"},         {874, "CP874"},
    {932, "CP932"},         {936, "CP936"},          {949, "CP949"},         {950, "CP950"},
    {1250, "CP1250"},       {1251, "CP1251"},        {1252, "CP1252"},       {1253, "CP1253"},
    {1254, "CP1254"},       {1255, "CP1255"},        {1256, "CP1256"},       {1257, "CP1257"},
    {1258, "CP1258"},       {10007, "MAC-CYRILLIC"}, {20866, "KOI8-R"},      {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},  {28592, "ISO-8859-2"},   {28593, "ISO-8859-3"},  {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},  {28596, "ISO-8859-6"},   {28597, "ISO-8859-7"},  {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},  {28601, "ISO-8859-11"},  {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
    {28606, "ISO-8859-16"},
};
constexpr int code_page_count = int(sizeof code_page_names / sizeof code_page_names[0]);

const iconv_t no_converter = reinterpret_cast<iconv_t>(-1);

// One descriptor per code page, opened on first use and kept for the run.
iconv_t converter_for(int code_page) {
  static iconv_t converters[code_page_count];
  static bool opened[code_page_count];
  for (int i = 0; i < code_page_count; ++i) {
    if (code_page_names[i].code_page != code_page)
      continue;
    if (!opened[i]) {
      const char* source = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
      converters[i] = iconv_open(code_page_names[i].iconv_name, source);
      opened[i] = true;
    }
    return converters[i];
  }
  return no_converter;
}

// Converts character by character, so that one that the code page lacks
// becomes "?" and a text that does not fit ends after a whole character.
void convert_with_iconv(iconv_t converter, const char16_t* text, char* out, int capacity) {
  char* next = out;
  size_t room = size_t(capacity - 1);
  for (const char16_t* unit = text; *unit != 0;) {
    const int units = character_units(unit);
    char16_t character[2] = {unit[0], units == 2 ? unit[1] : char16_t(0)};
    char* in = reinterpret_cast<char*>(character);
    size_t in_left = size_t(units) * sizeof(char16_t);
    char* before = next;
    const size_t room_before = room;
    if (iconv(converter, &in, &in_left, &next, &room) == size_t(-1)) {
      next = before;
      if (errno == E2BIG)
        break;
      room = room_before;
      if (room == 0)
        break;
      *next++ = '?';
      --room;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    unit += units;
  }
  *next = 0;
}

bool path_to_bytes(const char16_t* path, char* out) {
  return encode_name_units(path, out, path_bytes_capacity);
}

}  // namespace

void set_console_output_code_page(std::int32_t) {}

void argument_to_utf16(const char* text, char16_t* out, int capacity) {
  decode_name_bytes(text, int(std::strlen(text)), out, capacity);
}

int argument_character(const char* text, char32_t* code_point) {
  return decode_name_character(text, int(strnlen(text, 4)), code_point);
}

void utf16_to_code_page(std::int32_t code_page, const char16_t* text, char* out, int capacity) {
  if (code_page == 65001) {
    encode_console_utf8(text, out, capacity);
    return;
  }
  out[0] = 0;
  const iconv_t converter = converter_for(code_page);
  if (converter != no_converter)
    convert_with_iconv(converter, text, out, capacity);
}

bool can_convert_to_code_page(std::int32_t code_page) {
  return code_page == 65001 || converter_for(code_page) != no_converter;
}

bool standard_output_is_terminal() {
  return isatty(STDOUT_FILENO) == 1;
}

bool standard_error_is_terminal() {
  return isatty(STDERR_FILENO) == 1;
}

namespace {

// A few directories kept open by their path after their search or a rename
// in them, since a walk goes from a directory to its subdirectories and
// renames entry after entry in one directory: opening "P/name" or renaming
// in P then looks up one name, not every component of a long path. Every
// rename forgets what it may have moved.
constexpr int kept_directory_count = 4;

struct KeptDirectory {
  int descriptor = -1;
  std::size_t length = 0;
  std::uint64_t used = 0;
  char path[path_bytes_capacity];
};

KeptDirectory kept_directories[kept_directory_count];
std::uint64_t kept_clock = 0;

bool is_plain_name(const char* name) {
  return name[0] != 0 && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

KeptDirectory* find_kept(const char* path, std::size_t length) {
  for (KeptDirectory& kept : kept_directories) {
    if (kept.descriptor >= 0 && kept.length == length && std::memcmp(kept.path, path, length) == 0)
      return &kept;
  }
  return nullptr;
}

// Keeps the descriptor of the directory named by the first length bytes of
// path, in place of the one used longest ago.
void keep_directory(const char* path, std::size_t length, int descriptor) {
  KeptDirectory* slot = find_kept(path, length);
  if (slot == nullptr) {
    slot = &kept_directories[0];
    for (KeptDirectory& kept : kept_directories) {
      if (kept.descriptor < 0 || kept.used < slot->used)
        slot = &kept;
    }
  }
  if (slot->descriptor >= 0)
    close(slot->descriptor);
  slot->descriptor = descriptor;
  slot->length = length;
  std::memcpy(slot->path, path, length);
  slot->path[length] = 0;
  slot->used = ++kept_clock;
}

// The descriptor of the directory named by the first length bytes of path
// ("/" when there are none), opened and kept when it is not yet.
int kept_directory(const char* path, std::size_t length) {
  if (KeptDirectory* kept = find_kept(path, length)) {
    kept->used = ++kept_clock;
    return kept->descriptor;
  }
  char directory[path_bytes_capacity];
  std::memcpy(directory, path, length);
  directory[length] = 0;
  const int descriptor = open(length == 0 ? "/" : directory, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0)
    keep_directory(path, length, descriptor);
  return descriptor;
}

// Forgets every kept directory at or below the path.
void forget_kept_below(const char* path) {
  const std::size_t length = std::strlen(path);
  for (KeptDirectory& kept : kept_directories) {
    if (kept.descriptor >= 0 && kept.length >= length &&
        std::memcmp(kept.path, path, length) == 0 &&
        (kept.length == length || kept.path[length] == '/')) {
      close(kept.descriptor);
      kept.descriptor = -1;
    }
  }
}

// Opens the directory for reading, through its parent when that is kept.
int open_directory(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash != nullptr && is_plain_name(slash + 1)) {
    if (KeptDirectory* parent = find_kept(path, std::size_t(slash - path))) {
      parent->used = ++kept_clock;
      return openat(parent->descriptor, slash + 1, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
  }
  return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// The entries are read with getdents64 into a buffer of the search's own:
// no fstat at the start, as opendir makes, and a pass that ends early reads
// no more than it needs.
struct DirectorySearch {
  int directory;
  std::size_t path_length;
  char path[path_bytes_capacity];
  bool failed;
  long filled;
  long offset;
  char buffer[32768];
};

namespace {

std::uint32_t attributes_of(int directory, const char* name, unsigned char type) {
  if (type == DT_UNKNOWN) {
    struct stat status;
    if (fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      return 0;
    if (S_ISDIR(status.st_mode))
      type = DT_DIR;
    if (S_ISCHR(status.st_mode))
      type = DT_CHR;
    if (S_ISBLK(status.st_mode))
      type = DT_BLK;
  }
  if (type == DT_DIR)
    return attribute_directory;
  if (type == DT_CHR || type == DT_BLK)
    return attribute_device;
  return 0;
}

// A read error ends the enumeration like its end, and is remembered.
bool read_entry(DirectorySearch* search, DirectoryEntry* entry) {
  if (search->offset >= search->filled) {
    const ssize_t filled = getdents64(search->directory, search->buffer, sizeof search->buffer);
    if (filled < 0)
      search->failed = true;
    if (filled <= 0)
      return false;
    search->filled = filled;
    search->offset = 0;
  }
  const auto* raw = reinterpret_cast<const dirent64*>(search->buffer + search->offset);
  search->offset += raw->d_reclen;
  entry->attributes = attributes_of(search->directory, raw->d_name, raw->d_type);
  decode_name_bytes(raw->d_name, int(std::strlen(raw->d_name)), entry->name, entry_name_capacity);
  return true;
}

}  // namespace

DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry) {
  char path[path_bytes_capacity];
  if (!path_to_bytes(pattern, path))
    return nullptr;
  const size_t length = std::strlen(path);
  if (length < 2 || std::strcmp(path + length - 2, "/*") != 0)
    return nullptr;
  path[length - 2] = 0;
  ++search_opens;
  const int directory = open_directory(path);
  if (directory < 0)
    return nullptr;
  auto* search = new DirectorySearch;
  search->directory = directory;
  search->path_length = length - 2;
  std::memcpy(search->path, path, length - 1);
  search->failed = false;
  search->filled = 0;
  search->offset = 0;
  if (!read_entry(search, entry)) {
    close_directory_search(search);
    return nullptr;
  }
  return search;
}

bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry) {
  return read_entry(search, entry);
}

bool directory_search_failed(const DirectorySearch* search) {
  return search->failed;
}

void close_directory_search(DirectorySearch* search) {
  keep_directory(search->path, search->path_length, search->directory);
  delete search;
}

bool directory_search_identity(const DirectorySearch* search, DirectoryIdentity* identity) {
  struct stat status;
  if (fstat(search->directory, &status) != 0)
    return false;
  identity->device = std::uint64_t(status.st_dev);
  identity->node = std::uint64_t(status.st_ino);
  return true;
}

long directory_search_opens() {
  return search_opens;
}

namespace {

void run_rename_window_hook(const char* old_path, const char* new_path) {
  if (rename_window_hook != nullptr)
    rename_window_hook(old_path, new_path);
}

// Takes the new name first, so that nothing can come to stand there, then
// renames over that reservation, which replaces only what we made. One window
// stays: an entry that another process moves over the reservation, or puts
// there after removing it, between the reservation and rename() is replaced.
// Only renameat2's RENAME_NOREPLACE closes it, and this way is taken where
// the file system refuses that flag.
int rename_over_reservation(const char* old_path, const char* new_path, bool directory) {
  if (directory) {
    if (mkdir(new_path, 0700) != 0)
      return errno;
  } else {
    const int file = open(new_path, O_CREAT | O_EXCL | O_WRONLY, 0600);
    if (file < 0)
      return errno;
    close(file);
  }
  run_rename_window_hook(old_path, new_path);
  if (rename(old_path, new_path) == 0)
    return 0;
  const int error = errno;
  if (directory) {
    rmdir(new_path);
  } else {
    unlink(new_path);
  }
  return error;
}

bool links_unsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == ENOSYS || error == EMLINK;
}

bool same_inode(const char* a, const char* b) {
  struct stat first;
  struct stat second;
  return lstat(a, &first) == 0 && lstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// Once link() has given the entry its new name, removes the old name, but
// only while it still names what was linked: an entry that another process
// has put at the old name in the meantime stays, the new link goes, and the
// rename fails as if the new name were taken. A window stays between that
// check and unlink(), in which such an entry is removed: no call removes a
// name on the condition that it names a given inode, and the call that
// renames without replacing, renameat2 with RENAME_NOREPLACE, is what this
// file system lacks.
int rename_by_link(const char* old_path, const char* new_path) {
  run_rename_window_hook(old_path, new_path);
  if (!same_inode(old_path, new_path)) {
    unlink(new_path);
    return EEXIST;
  }
  if (unlink(old_path) == 0)
    return 0;
  const int error = errno;
  unlink(new_path);
  return error;
}

int rename_without_flag(const char* old_path, const char* new_path) {
  struct stat status;
  if (lstat(old_path, &status) != 0)
    return errno;
  const bool directory = S_ISDIR(status.st_mode);
  if (directory || rename_way == RenameWay::reservation) {
    return rename_over_reservation(old_path, new_path, directory);
  }
  if (link(old_path, new_path) != 0) {
    const int error = errno;
    if (!links_unsupported(error))
      return error;
    return rename_over_reservation(old_path, new_path, false);
  }
  return rename_by_link(old_path, new_path);
}

bool flag_refused(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

}  // namespace

namespace {

// renameat2 with RENAME_NOREPLACE, through the open directory when both
// paths name entries of the same one.
int rename_no_replace(const char* old_path, const char* new_path) {
  const char* old_slash = std::strrchr(old_path, '/');
  const char* new_slash = std::strrchr(new_path, '/');
  int directory = -1;
  if (old_slash != nullptr && new_slash != nullptr &&
      old_slash - old_path == new_slash - new_path &&
      std::memcmp(old_path, new_path, std::size_t(old_slash - old_path)) == 0 &&
      is_plain_name(old_slash + 1) && is_plain_name(new_slash + 1)) {
    directory = kept_directory(old_path, std::size_t(old_slash - old_path));
  }
  if (directory < 0)
    return renameat2(AT_FDCWD, old_path, AT_FDCWD, new_path, RENAME_NOREPLACE);
  return renameat2(directory, old_slash + 1, directory, new_slash + 1, RENAME_NOREPLACE);
}

}  // namespace

void force_rename_way(RenameWay way) {
  rename_way = way;
}

void set_rename_window_hook(RenameWindowHook hook) {
  rename_window_hook = hook;
}

int rename_entry(const char16_t* old_path, const char16_t* new_path) {
  char old_bytes[path_bytes_capacity];
  char new_bytes[path_bytes_capacity];
  if (!path_to_bytes(old_path, old_bytes) || !path_to_bytes(new_path, new_bytes))
    return EILSEQ;
  forget_kept_below(old_bytes);
  forget_kept_below(new_bytes);
  if (rename_way == RenameWay::no_replace_flag) {
    if (rename_no_replace(old_bytes, new_bytes) == 0)
      return 0;
    const int error = errno;
    if (!flag_refused(error))
      return error;
  }
  return rename_without_flag(old_bytes, new_bytes);
}

bool is_valid_entry_name(const char16_t* name) {
  if (name[0] == 0 || is_dot_name(name))
    return false;
  for (; *name != 0; ++name) {
    if (*name == u'/')
      return false;
  }
  return true;
}

bool entry_exists(const char16_t* path) {
  char bytes[path_bytes_capacity];
  struct stat status;
  return path_to_bytes(path, bytes) && lstat(bytes, &status) == 0;
}

namespace {

char16_t ascii_case_turned(char16_t unit) {
  if (unit >= u'a' && unit <= u'z')
    return char16_t(unit - u'a' + u'A');
  if (unit >= u'A' && unit <= u'Z')
    return char16_t(unit - u'A' + u'a');
  return unit;
}

}  // namespace

// Ext4 with casefold, FAT and NTFS mounted on Linux fold case; most file
// systems do not.
bool directory_ignores_case(const char16_t* directory, const char16_t* name) {
  if (name == nullptr)
    return false;
  std::u16string path = std::u16string(directory) + u"/" + name;
  std::u16string turned = path;
  bool letters = false;
  for (std::size_t at = path.size() - std::char_traits<char16_t>::length(name); at < path.size();
       ++at) {
    turned[at] = ascii_case_turned(path[at]);
    letters = letters || turned[at] != path[at];
  }
  DirectoryIdentity entry{0, 0};
  DirectoryIdentity found{0, 0};
  return letters && entry_identity(path.c_str(), &entry) &&
         entry_identity(turned.c_str(), &found) && entry.device == found.device &&
         entry.node == found.node;
}

// Unicode's simple upper case of each character of the BMP, as the C
// library's UTF-8 locale gives it.
void fold_name_case(const char16_t* name, char16_t* out, int capacity) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  int length = 0;
  for (; name[length] != 0 && length < capacity - 1; ++length) {
    const char16_t unit = name[length];
    const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
    out[length] = surrogate || utf8 == locale_t(0) ? unit : char16_t(towupper_l(unit, utf8));
  }
  out[length] = 0;
}

bool entry_identity(const char16_t* path, DirectoryIdentity* identity) {
  char bytes[path_bytes_capacity];
  struct stat status;
  if (!path_to_bytes(path, bytes) || lstat(bytes, &status) != 0)
    return false;
  *identity = {std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
  return true;
}

void current_directory(char16_t* out, int capacity) {
  char bytes[path_bytes_capacity];
  if (getcwd(bytes, sizeof bytes) == nullptr) {
    out[0] = 0;
    return;
  }
  decode_name_bytes(bytes, int(std::strlen(bytes)), out, capacity);
}

bool names_are_bytes() {
  return true;
}
