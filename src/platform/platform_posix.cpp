// The platform layer on Linux: names are bytes, decoded and encoded by
// utf8_names; console text goes through our UTF-8 encoder or glibc's iconv.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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

bool any_kept() {
  for (const KeptDirectory& kept : kept_directories) {
    if (kept.descriptor >= 0)
      return true;
  }
  return false;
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
  // A search through a DirectoryHandle reads its descriptor and leaves it
  // open; any other search hands its descriptor to the kept directories.
  bool borrowed;
  std::size_t path_length;
  char path[path_bytes_capacity];
  bool failed;
  long filled;
  long offset;
  char buffer[32768];
};

namespace {

// The type of an entry whose listing does not give it. The type of an inode
// never changes, so a network or FUSE file system need not be asked for
// fresh attributes: the lookup of the name tells it.
std::uint32_t attributes_of(int directory, const char* name, unsigned char type) {
  if (type == DT_UNKNOWN) {
    struct statx status;
    if (statx(directory, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_TYPE, &status) != 0)
      return 0;
    if (S_ISDIR(status.stx_mode))
      type = DT_DIR;
    if (S_ISCHR(status.stx_mode))
      type = DT_CHR;
    if (S_ISBLK(status.stx_mode))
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

// A search of the open directory, whose path (of path_length bytes) names
// it in messages; nullptr, with the search closed, when nothing can be read.
DirectorySearch* start_search(int directory, bool borrowed, const char* path,
                              std::size_t path_length, DirectoryEntry* entry) {
  auto* search = new DirectorySearch;
  search->directory = directory;
  search->borrowed = borrowed;
  search->path_length = path_length;
  std::memcpy(search->path, path, path_length);
  search->path[path_length] = 0;
  search->failed = false;
  search->filled = 0;
  search->offset = 0;
  if (!read_entry(search, entry)) {
    close_directory_search(search);
    return nullptr;
  }
  return search;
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
  return start_search(directory, false, path, length - 2, entry);
}

bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry) {
  return read_entry(search, entry);
}

bool directory_search_failed(const DirectorySearch* search) {
  return search->failed;
}

void close_directory_search(DirectorySearch* search) {
  if (!search->borrowed)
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

// Where a rename happens: the names are relative to the directory, which is
// AT_FDCWD for whole paths; the paths are what the window hook is shown. A
// rename through a handle passes its gate before the step that cannot be
// taken back.
struct RenamePlace {
  int directory;
  const char* old_name;
  const char* new_name;
  const char* old_path;
  const char* new_path;
  const RenameGate* gate = nullptr;
};

bool gate_passes(const RenamePlace& place) {
  return place.gate == nullptr || place.gate->passes(place.gate->context);
}

// What a file system refused of the ways to reserve a name for a file.
struct ReservationRefusals {
  bool symlink = false;
  bool mknod = false;
};

bool reservation_refused(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP;
}

// How a reservation is made: a symbolic link (to the entry's old name) or a
// file made by mknod take the name without opening anything, which on a
// FUSE or network file system saves the open and the close (the link is the
// cheaper of the two where FUSE makes a file by creating and releasing it);
// where both are refused, a file is created and closed.
enum class Reservation { made, refused, failed };

Reservation reserve_file(const RenamePlace& place, ReservationRefusals* refusals, int* error) {
  if (!refusals->symlink) {
    const char* slash = std::strrchr(place.old_name, '/');
    if (symlinkat(slash != nullptr ? slash + 1 : place.old_name, place.directory, place.new_name) ==
        0)
      return Reservation::made;
    *error = errno;
    if (!reservation_refused(*error))
      return Reservation::failed;
    refusals->symlink = true;
  }
  if (!refusals->mknod) {
    if (mknodat(place.directory, place.new_name, S_IFREG | 0600, 0) == 0)
      return Reservation::made;
    *error = errno;
    if (!reservation_refused(*error))
      return Reservation::failed;
    refusals->mknod = true;
  }
  const int file =
      openat(place.directory, place.new_name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
  if (file < 0) {
    *error = errno;
    return *error == ENOSYS || *error == ENOTSUP ? Reservation::refused : Reservation::failed;
  }
  close(file);
  return Reservation::made;
}

// Takes the new name first, so that nothing can come to stand there, then
// renames over that reservation, which replaces only what we made. One window
// stays: an entry that another process moves over the reservation, or puts
// there after removing it, between the reservation and rename() is replaced.
// Only renameat2's RENAME_NOREPLACE closes it, and this way is taken where
// the file system refuses that flag. A reservation that the file system
// refuses as such sets *refused.
int rename_over_reservation(const RenamePlace& place, bool directory, ReservationRefusals* refusals,
                            bool* refused) {
  int error = 0;
  if (directory) {
    if (mkdirat(place.directory, place.new_name, 0700) != 0) {
      error = errno;
      *refused = error == ENOSYS || error == ENOTSUP;
      return error;
    }
  } else {
    const Reservation reservation = reserve_file(place, refusals, &error);
    if (reservation != Reservation::made) {
      *refused = reservation == Reservation::refused;
      return error;
    }
  }
  if (!gate_passes(place)) {
    unlinkat(place.directory, place.new_name, directory ? AT_REMOVEDIR : 0);
    return rename_gate_closed;
  }
  run_rename_window_hook(place.old_path, place.new_path);
  if (renameat(place.directory, place.old_name, place.directory, place.new_name) == 0)
    return 0;
  error = errno;
  unlinkat(place.directory, place.new_name, directory ? AT_REMOVEDIR : 0);
  return error;
}

bool links_unsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == ENOSYS || error == EMLINK;
}

// Only the name's lookup is needed, not fresh attributes: an inode keeps its
// number.
bool entry_node(int directory, const char* name, struct statx* status) {
  return statx(directory, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO, status) == 0;
}

bool same_inode(const RenamePlace& place) {
  struct statx first;
  struct statx second;
  return entry_node(place.directory, place.old_name, &first) &&
         entry_node(place.directory, place.new_name, &second) &&
         first.stx_dev_major == second.stx_dev_major &&
         first.stx_dev_minor == second.stx_dev_minor && first.stx_ino == second.stx_ino;
}

// Once link() has given the entry its new name, removes the old name, but
// only while it still names what was linked: an entry that another process
// has put at the old name in the meantime stays, the new link goes, and the
// rename fails as if the new name were taken. A window stays between that
// check and unlink(), in which such an entry is removed: no call removes a
// name on the condition that it names a given inode, and the call that
// renames without replacing, renameat2 with RENAME_NOREPLACE, is what this
// file system lacks.
int rename_by_link(const RenamePlace& place) {
  if (!gate_passes(place)) {
    unlinkat(place.directory, place.new_name, 0);
    return rename_gate_closed;
  }
  run_rename_window_hook(place.old_path, place.new_path);
  if (!same_inode(place)) {
    unlinkat(place.directory, place.new_name, 0);
    return EEXIST;
  }
  if (unlinkat(place.directory, place.old_name, 0) == 0)
    return 0;
  const int error = errno;
  unlinkat(place.directory, place.new_name, 0);
  return error;
}

bool flag_refused(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// What a file system was found to refuse, so that each rename on it goes
// straight to the way that works. Renames come from one thread.
struct LearnedWays {
  bool known = false;
  dev_t device = 0;
  bool flag_refused = false;
  bool links_refused = false;
  ReservationRefusals reservations;
  // The first way that the file system refused: its error is what a rename
  // fails with once every way was refused, at once from then on.
  int first_refusal = 0;
  bool refuses_everything = false;
};

constexpr int learned_file_system_count = 8;
LearnedWays learned_ways[learned_file_system_count];

LearnedWays* ways_of(dev_t device) {
  LearnedWays* free_slot = nullptr;
  for (LearnedWays& ways : learned_ways) {
    if (ways.known && ways.device == device)
      return &ways;
    if (!ways.known && free_slot == nullptr)
      free_slot = &ways;
  }
  // Beyond a few file systems at once, the last one is learned anew.
  LearnedWays* slot =
      free_slot != nullptr ? free_slot : &learned_ways[learned_file_system_count - 1];
  *slot = LearnedWays{};
  slot->known = true;
  slot->device = device;
  return slot;
}

// Renames without replacing by the first way that the file system takes,
// learning what it refuses. A forced way (the tests') is taken as it is.
int rename_learning(const RenamePlace& place, bool directory, LearnedWays* ways) {
  if (ways->refuses_everything)
    return ways->first_refusal;
  if (rename_way == RenameWay::no_replace_flag && !ways->flag_refused) {
    if (!gate_passes(place))
      return rename_gate_closed;
    if (renameat2(place.directory, place.old_name, place.directory, place.new_name,
                  RENAME_NOREPLACE) == 0)
      return 0;
    const int error = errno;
    if (!flag_refused(error))
      return error;
    ways->flag_refused = true;
    ways->first_refusal = error;
  }
  if (!directory && rename_way != RenameWay::reservation && !ways->links_refused) {
    if (linkat(place.directory, place.old_name, place.directory, place.new_name, 0) == 0)
      return rename_by_link(place);
    const int error = errno;
    if (!links_unsupported(error))
      return error;
    // Too many links is this file's, not the file system's.
    if (error != EMLINK)
      ways->links_refused = true;
    if (ways->first_refusal == 0)
      ways->first_refusal = error;
  }
  bool refused = false;
  const int error = rename_over_reservation(place, directory, &ways->reservations, &refused);
  if (!refused || !ways->flag_refused || rename_way != RenameWay::no_replace_flag)
    return error;
  ways->refuses_everything = ways->links_refused;
  return ways->first_refusal;
}

int rename_without_flag(const char* old_path, const char* new_path) {
  struct stat status;
  if (lstat(old_path, &status) != 0)
    return errno;
  const RenamePlace place{AT_FDCWD, old_path, new_path, old_path, new_path};
  const bool directory = S_ISDIR(status.st_mode);
  ReservationRefusals refusals;
  bool refused = false;
  if (directory || rename_way == RenameWay::reservation)
    return rename_over_reservation(place, directory, &refusals, &refused);
  if (link(old_path, new_path) != 0) {
    const int error = errno;
    if (!links_unsupported(error))
      return error;
    return rename_over_reservation(place, false, &refusals, &refused);
  }
  return rename_by_link(place);
}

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
  for (LearnedWays& ways : learned_ways)
    ways = LearnedWays{};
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

struct DirectoryHandle {
  int descriptor;
  bool identity_known;
  DirectoryIdentity identity;
};

namespace {

// The last component of a path, where the name of an entry begins.
const char16_t* last_unit_name(const char16_t* path) {
  const char16_t* name = path;
  for (const char16_t* unit = path; *unit != 0; ++unit) {
    if (*unit == u'/')
      name = unit + 1;
  }
  return name;
}

DirectoryHandle* handle_of(int descriptor) {
  if (descriptor < 0)
    return nullptr;
  auto* handle = new DirectoryHandle{descriptor, false, {0, 0}};
  struct statx status;
  if (statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_INO, &status) == 0) {
    handle->identity_known = true;
    handle->identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    handle->identity.node = status.stx_ino;
  }
  return handle;
}

}  // namespace

DirectoryHandle* open_directory(DirectoryHandle* parent, const char16_t* name,
                                const char16_t* path) {
  char bytes[path_bytes_capacity];
  if (parent != nullptr && name != nullptr && path_to_bytes(name, bytes) && is_plain_name(bytes))
    return handle_of(openat(parent->descriptor, bytes, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!path_to_bytes(path, bytes))
    return nullptr;
  return handle_of(open_directory(bytes));
}

void close_directory(DirectoryHandle* directory) {
  if (directory == nullptr)
    return;
  close(directory->descriptor);
  delete directory;
}

DirectorySearch* open_handle_search(DirectoryHandle* directory, DirectoryEntry* entry) {
  ++search_opens;
  return start_search(directory->descriptor, true, "", 0, entry);
}

bool lasting_entry_identity_in(const DirectoryHandle* directory, const char16_t* name,
                               const char16_t* path, EntryIdentity* identity) {
  char bytes[path_bytes_capacity];
  if (directory == nullptr || !path_to_bytes(name, bytes) || !is_plain_name(bytes))
    return lasting_entry_identity(path, identity);
  return lasting_identity_at(directory->descriptor, bytes, identity);
}

bool directory_identity(const DirectoryHandle* directory, DirectoryIdentity* identity) {
  *identity = directory->identity;
  return directory->identity_known;
}

namespace {

// Puts "/" and the name after the directory's length bytes in out.
bool append_name(char* out, std::size_t length, const char* name) {
  const std::size_t name_length = std::strlen(name);
  if (length + name_length + 2 > path_bytes_capacity)
    return false;
  out[length] = '/';
  std::memcpy(out + length + 1, name, name_length + 1);
  return true;
}

int base_descriptor(const DirectoryPlace& place) {
  return place.base != nullptr ? place.base->descriptor : AT_FDCWD;
}

// A local file system looks paths up in memory: renaming by the path from
// the base costs what a rename through the handle and a check of the path
// cost, less one call. Returns -2 where the file system refuses the flag.
int rename_by_place(DirectoryHandle* directory, const DirectoryPlace& place, const char* old_name,
                    const char* new_name, LearnedWays* ways) {
  char old_from_base[path_bytes_capacity];
  char new_from_base[path_bytes_capacity];
  if (!path_to_bytes(place.path, old_from_base))
    return -2;
  const std::size_t length = std::strlen(old_from_base);
  std::memcpy(new_from_base, old_from_base, length);
  if (!append_name(old_from_base, length, old_name) ||
      !append_name(new_from_base, length, new_name)) {
    return -2;
  }
  if (renameat2(base_descriptor(place), old_from_base, base_descriptor(place), new_from_base,
                RENAME_NOREPLACE) == 0) {
    return 0;
  }
  const int error = errno;
  if (flag_refused(error)) {
    ways->flag_refused = true;
    ways->first_refusal = error;
    return -2;
  }
  if (error == ENOENT && !directory_is_at(directory, place.base, place.path))
    return rename_gate_closed;
  return error;
}

}  // namespace

int rename_in_directory(DirectoryHandle* directory, const DirectoryPlace& where,
                        const char16_t* old_path, const char16_t* new_path, bool is_directory,
                        const RenameGate& gate) {
  char old_name[path_bytes_capacity];
  char new_name[path_bytes_capacity];
  if (!path_to_bytes(last_unit_name(old_path), old_name) ||
      !path_to_bytes(last_unit_name(new_path), new_name)) {
    return EILSEQ;
  }
  if (!is_plain_name(old_name) || !is_plain_name(new_name) || !directory->identity_known)
    return gate.passes(gate.context) ? rename_entry(old_path, new_path) : rename_gate_closed;
  // The whole paths only where something needs them: the kept directories,
  // which a rename may move, and the tests' window hook.
  char old_bytes[path_bytes_capacity];
  char new_bytes[path_bytes_capacity];
  const bool whole_paths = rename_window_hook != nullptr || any_kept();
  if (whole_paths && (!path_to_bytes(old_path, old_bytes) || !path_to_bytes(new_path, new_bytes)))
    return EILSEQ;
  if (whole_paths) {
    forget_kept_below(old_bytes);
    forget_kept_below(new_bytes);
  }
  LearnedWays* ways = ways_of(dev_t(directory->identity.device));
  if (rename_way == RenameWay::no_replace_flag && !ways->flag_refused &&
      !directory_is_remote(directory)) {
    const int result = rename_by_place(directory, where, old_name, new_name, ways);
    if (result != -2)
      return result;
  }
  const RenamePlace place{directory->descriptor,
                          old_name,
                          new_name,
                          whole_paths ? old_bytes : old_name,
                          whole_paths ? new_bytes : new_name,
                          &gate};
  return rename_learning(place, is_directory, ways);
}

bool directory_is_at(const DirectoryHandle* directory, const DirectoryHandle* base,
                     const char16_t* path) {
  char bytes[path_bytes_capacity];
  if (!directory->identity_known || !path_to_bytes(path, bytes))
    return true;
  struct statx status;
  if (statx(base != nullptr ? base->descriptor : AT_FDCWD, bytes[0] == 0 ? "/" : bytes,
            AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO, &status) != 0) {
    return false;
  }
  return makedev(status.stx_dev_major, status.stx_dev_minor) == directory->identity.device &&
         status.stx_ino == directory->identity.node;
}

namespace {

// File systems whose every call may cost a round trip: FUSE, and the network
// ones.
bool is_remote_type(long type) {
  switch (type) {
    case 0x65735546:  // FUSE
    case 0x6969:      // NFS
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x517B:      // SMB
    case 0x01021997:  // 9P
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x73757245:  // Coda
      return true;
    default:
      return false;
  }
}

}  // namespace

bool directory_is_remote(const DirectoryHandle* directory) {
  // The walker asks for every directory that it enters; one file system
  // answers for all its directories.
  static bool known = false;
  static DirectoryIdentity last{0, 0};
  static bool remote = false;
  if (known && directory->identity_known && directory->identity.device == last.device)
    return remote;
  struct statfs status;
  remote = fstatfs(directory->descriptor, &status) == 0 && is_remote_type(long(status.f_type));
  known = directory->identity_known;
  last = directory->identity;
  return remote;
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
bool directory_handle_ignores_case(const DirectoryHandle* directory, const char16_t* name) {
  if (name == nullptr)
    return false;
  std::u16string turned = name;
  bool letters = false;
  for (char16_t& unit : turned) {
    const char16_t other = ascii_case_turned(unit);
    letters = letters || other != unit;
    unit = other;
  }
  char bytes[path_bytes_capacity];
  char turned_bytes[path_bytes_capacity];
  struct statx entry;
  struct statx found;
  return letters && path_to_bytes(name, bytes) && path_to_bytes(turned.c_str(), turned_bytes) &&
         entry_node(directory->descriptor, bytes, &entry) &&
         entry_node(directory->descriptor, turned_bytes, &found) &&
         entry.stx_dev_major == found.stx_dev_major && entry.stx_dev_minor == found.stx_dev_minor &&
         entry.stx_ino == found.stx_ino;
}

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
