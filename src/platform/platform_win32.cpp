// The platform layer on Windows: the Win32 API and the C runtime, wide
// functions only. wchar_t and char16_t are both UTF-16 units here.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/platform.h"
#include "platform/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Asks the C runtime's start-up to expand wildcards in the arguments.
extern "C" {
int _dowildcard = -1;
}

// Text-mode streams turn each '\n' into CR LF.
const char platform_line_end[] = "\r\n";
const PastingShell platform_shell = PastingShell::powershell;

namespace {

const wchar_t* wide(const char16_t* text) {
  return reinterpret_cast<const wchar_t*>(text);
}

int converted_size(UINT code_page, const char16_t* text, int units) {
  return WideCharToMultiByte(code_page, 0, wide(text), units, nullptr, 0, nullptr, nullptr);
}

// WideCharToMultiByte leaves the buffer undefined when the text does not fit,
// so the longest run of whole characters that fits is measured first.
int units_that_fit(UINT code_page, const char16_t* text, int room) {
  int units = 0;
  int bytes = 0;
  while (text[units] != 0) {
    const int character = character_units(text + units);
    const int size = converted_size(code_page, text + units, character);
    if (size <= 0 || bytes + size > room)
      break;
    bytes += size;
    units += character;
  }
  return units;
}

}  // namespace

void set_console_output_code_page(std::int32_t code_page) {
  SetConsoleOutputCP(UINT(code_page));
}

void argument_to_utf16(const char* text, char16_t* out, int capacity) {
  out[0] = 0;
  MultiByteToWideChar(GetACP(), 0, text, -1, reinterpret_cast<wchar_t*>(out), capacity);
  out[capacity - 1] = 0;
}

// The C runtime builds the arguments in the ANSI code page, where a character
// takes one to four bytes (UTF-8 under a manifest that asks for it): the
// shortest run of bytes that converts strictly to one character is it.
int argument_character(const char* text, char32_t* code_point) {
  const UINT page = GetACP();
  for (int length = 1; length <= 4 && text[length - 1] != 0; ++length) {
    wchar_t units[2];
    const int count = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, length, units, 2);
    if (count == 1) {
      *code_point = char32_t(units[0]);
      return length;
    }
    if (count == 2 && is_high_surrogate(char16_t(units[0])) &&
        is_low_surrogate(char16_t(units[1]))) {
      *code_point = 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
      return length;
    }
  }
  *code_point = 0xDC00 + static_cast<unsigned char>(text[0]);
  return 1;
}

void utf16_to_code_page(std::int32_t code_page, const char16_t* text, char* out, int capacity) {
  const UINT page = UINT(code_page);
  out[0] = 0;
  const int whole = converted_size(page, text, -1);
  if (whole <= 0)
    return;
  if (whole <= capacity) {
    WideCharToMultiByte(page, 0, wide(text), -1, out, capacity, nullptr, nullptr);
    return;
  }
  const int units = units_that_fit(page, text, capacity - 1);
  const int written = units == 0 ? 0
                                 : WideCharToMultiByte(page, 0, wide(text), units, out,
                                                       capacity - 1, nullptr, nullptr);
  out[written > 0 ? written : 0] = 0;
}

// A code page that Windows knows and that converts a plain letter. The
// converter also takes the pseudo code pages 0 to 3 (the current ANSI, OEM,
// Mac and thread code pages), which a console cannot be set to and
// IsValidCodePage refuses.
bool can_convert_to_code_page(std::int32_t code_page) {
  const UINT page = UINT(code_page);
  if (code_page <= 0 || !IsValidCodePage(page))
    return false;
  char converted[8];
  return WideCharToMultiByte(page, 0, L"a", 1, converted, sizeof converted, nullptr, nullptr) > 0;
}

namespace {

// Only a console answers GetConsoleMode; the NUL device and pipes do not,
// though the C runtime's _isatty takes every character device for one.
bool is_console(DWORD standard_handle) {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(standard_handle), &mode) != 0;
}

}  // namespace

bool standard_output_is_terminal() {
  return is_console(STD_OUTPUT_HANDLE);
}

bool standard_error_is_terminal() {
  return is_console(STD_ERROR_HANDLE);
}

namespace {

// Paths at least this long take the \\?\ form; MAX_PATH less the 12 units
// that Windows keeps free for a file name in a directory path.
constexpr size_t long_path_length = MAX_PATH - 12;

bool has_prefix(const std::wstring& text, const wchar_t* prefix) {
  return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// The path as Windows functions take it. The core builds "/"-joined paths,
// often relative; the \\?\ form that lifts the MAX_PATH limit takes neither
// "/" nor relative parts. So a long path is first made absolute by the rules
// that Windows applies to every short path (GetFullPathNameW), then
// prefixed; a short one is handed on as it is. A path that the user gave in
// the \\?\ form only has the core's slashes turned into backslashes (a
// slash is never a unit of a Windows name). Returns path or room's text.
const wchar_t* system_path(const wchar_t* path, std::wstring* room) {
  if (std::wcsncmp(path, L"\\\\?\\", 4) == 0) {
    room->assign(path);
    for (wchar_t& unit : *room) {
      if (unit == L'/')
        unit = L'\\';
    }
    return room->c_str();
  }
  const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0 || size - 1 < long_path_length)
    return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size)
    return path;
  full.resize(length);
  if (has_prefix(full, L"\\\\?\\") || has_prefix(full, L"\\\\.\\")) {
    *room = full;
  } else if (has_prefix(full, L"\\\\")) {
    *room = L"\\\\?\\UNC\\" + full.substr(2);
  } else {
    *room = L"\\\\?\\" + full;
  }
  return room->c_str();
}

}  // namespace

struct DirectorySearch {
  HANDLE handle;
  bool failed;
  WIN32_FIND_DATAW data;
};

namespace {

void copy_entry(const WIN32_FIND_DATAW& data, DirectoryEntry* entry) {
  entry->attributes = data.dwFileAttributes;
  int i = 0;
  for (; i < entry_name_capacity - 1 && data.cFileName[i] != 0; ++i) {
    entry->name[i] = char16_t(data.cFileName[i]);
  }
  entry->name[i] = 0;
}

}  // namespace

DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry) {
  auto* search = new DirectorySearch{};
  std::wstring room;
  search->handle = FindFirstFileExW(system_path(wide(pattern), &room), FindExInfoStandard,
                                    &search->data, FindExSearchNameMatch, nullptr, 0);
  if (search->handle == INVALID_HANDLE_VALUE) {
    delete search;
    return nullptr;
  }
  copy_entry(search->data, entry);
  return search;
}

bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry) {
  if (!FindNextFileW(search->handle, &search->data)) {
    search->failed = GetLastError() != ERROR_NO_MORE_FILES;
    return false;
  }
  copy_entry(search->data, entry);
  return true;
}

bool directory_search_failed(const DirectorySearch* search) {
  return search->failed;
}

void close_directory_search(DirectorySearch* search) {
  FindClose(search->handle);
  delete search;
}

// A walk on Windows never enters a reparse point, the only way back into a
// directory it is in.
bool directory_search_identity(const DirectorySearch*, DirectoryIdentity*) {
  return false;
}

namespace {

int wide_rename(const wchar_t* old_path, const wchar_t* new_path) {
  std::wstring old_room;
  std::wstring new_room;
  errno = 0;
  if (_wrename(system_path(old_path, &old_room), system_path(new_path, &new_room)) == 0)
    return 0;
  return errno != 0 ? errno : EINVAL;
}

const wchar_t* last_component(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* unit = path; *unit != 0; ++unit) {
    if (*unit == L'/' || *unit == L'\\')
      name = unit + 1;
  }
  return name;
}

// Whether the entry at path is listed under exactly the name that path ends in.
bool listed_as_named(const wchar_t* path) {
  WIN32_FIND_DATAW data;
  std::wstring room;
  HANDLE handle = FindFirstFileExW(system_path(path, &room), FindExInfoStandard, &data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  FindClose(handle);
  return std::wcscmp(data.cFileName, last_component(path)) == 0;
}

bool same_ignoring_case(const wchar_t* a, const wchar_t* b) {
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool differ_only_by_case(const wchar_t* a, const wchar_t* b) {
  return std::wcscmp(a, b) != 0 && same_ignoring_case(a, b);
}

// Where the temporary name's number goes: over the last two units of the
// name, or the one unit of a one-unit name, moved back by a unit rather than
// split a surrogate pair. Returns the number of digits.
int number_slot(wchar_t* name, wchar_t** slot) {
  const int length = int(std::wcslen(name));
  int digits = length >= 2 ? 2 : 1;
  wchar_t* start = name + length - digits;
  if (start > name && is_high_surrogate(char16_t(start[-1])) &&
      is_low_surrogate(char16_t(start[0]))) {
    --start;
    ++digits;
  }
  *slot = start;
  return digits;
}

// Writes number as digits decimal digits, leading zeros included.
void write_number(wchar_t* slot, int digits, int number) {
  for (int i = digits - 1; i >= 0; --i) {
    slot[i] = wchar_t(L'0' + number % 10);
    number /= 10;
  }
}

// Some file systems and emulations report a rename that changes only the
// case of a name as done while keeping the old name; going through a free
// temporary name makes the change real. The temporary name is the new name
// with its last units replaced by a number, so it is no longer than the
// name: a name of the longest length that the file system takes has one too.
int rename_case_through_temporary(const wchar_t* old_path, const wchar_t* new_path) {
  wchar_t temporary[1100];
  if (std::wcslen(new_path) >= sizeof temporary / sizeof temporary[0])
    return ENAMETOOLONG;
  std::wcscpy(temporary, new_path);
  const std::ptrdiff_t name_start = last_component(new_path) - new_path;
  wchar_t* slot = nullptr;
  const int digits = number_slot(temporary + name_start, &slot);
  const int numbers = digits == 1 ? 10 : 100;
  for (int number = 0; number < numbers; ++number) {
    write_number(slot, digits, number);
    // A number that spells the old name again would be one more case-only
    // rename.
    if (same_ignoring_case(temporary, old_path))
      continue;
    const int error = wide_rename(old_path, temporary);
    if (error == EEXIST)
      continue;
    if (error != 0)
      return error;
    const int second = wide_rename(temporary, new_path);
    if (second != 0)
      wide_rename(temporary, old_path);
    return second;
  }
  return EEXIST;
}

}  // namespace

int rename_entry(const char16_t* old_path, const char16_t* new_path) {
  const int error = wide_rename(wide(old_path), wide(new_path));
  if (error != 0 || !differ_only_by_case(wide(old_path), wide(new_path)))
    return error;
  if (listed_as_named(wide(new_path)))
    return 0;
  return rename_case_through_temporary(wide(old_path), wide(new_path));
}

// Windows reaches a directory by its path: a handle holds the path that it
// was opened by, and nothing is opened until the directory is read, so that
// no open handle stands in the way of a rename of the directory or one above
// it. A subdirectory is opened by the path that the walk gives, which holds
// its parent's present name where the parent's handle may hold an older one.
struct DirectoryHandle {
  std::u16string path;
};

DirectoryHandle* open_directory(DirectoryHandle*, const char16_t*, const char16_t* path) {
  return new DirectoryHandle{path};
}

void close_directory(DirectoryHandle* directory) {
  delete directory;
}

// Reads with the large buffer of FIND_FIRST_EX_LARGE_FETCH and without the
// short names, which the walkers never look at: fewer round trips to a
// share.
DirectorySearch* open_handle_search(DirectoryHandle* directory, DirectoryEntry* entry) {
  const std::u16string pattern = directory->path + u"/*";
  auto* search = new DirectorySearch{};
  std::wstring room;
  search->handle =
      FindFirstFileExW(system_path(wide(pattern.c_str()), &room), FindExInfoBasic, &search->data,
                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search->handle == INVALID_HANDLE_VALUE) {
    delete search;
    return nullptr;
  }
  copy_entry(search->data, entry);
  return search;
}

bool directory_identity(const DirectoryHandle*, DirectoryIdentity*) {
  return false;
}

// Renames go by path, so they happen where the paths say.
int rename_in_directory(DirectoryHandle*, const DirectoryPlace&, const char16_t* old_path,
                        const char16_t* new_path, bool, const RenameGate& gate) {
  return gate.passes(gate.context) ? rename_entry(old_path, new_path) : rename_gate_closed;
}

bool directory_handle_ignores_case(const DirectoryHandle* directory, const char16_t* name) {
  return directory_ignores_case(directory->path.c_str(), name);
}

bool directory_is_at(const DirectoryHandle*, const DirectoryHandle*, const char16_t*) {
  return true;
}

// A share, reached by a UNC path or by a drive letter mapped to one.
bool directory_is_remote(const DirectoryHandle* directory) {
  std::wstring room;
  const wchar_t* path = system_path(wide(directory->path.c_str()), &room);
  const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
  if (size == 0)
    return false;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(path, size, full.data(), nullptr);
  if (length == 0 || length >= size)
    return false;
  full.resize(length);
  if (has_prefix(full, L"\\\\?\\UNC\\"))
    return true;
  const bool device = has_prefix(full, L"\\\\?\\") || has_prefix(full, L"\\\\.\\");
  if (has_prefix(full, L"\\\\") && !device)
    return true;
  const std::size_t letter = device ? 4 : 0;
  if (full.size() < letter + 2 || full[letter + 1] != L':')
    return false;
  const wchar_t root[] = {full[letter], L':', L'\\', 0};
  return GetDriveTypeW(root) == DRIVE_REMOTE;
}

namespace {

bool is_forbidden_in_name(char16_t unit) {
  return unit < 0x20 || unit == u'/' || unit == u'\\' || unit == u'<' || unit == u'>' ||
         unit == u':' || unit == u'"' || unit == u'|' || unit == u'?' || unit == u'*';
}

char16_t ascii_upper(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit;
}

bool starts_as(const char16_t* name, const char16_t* upper, int length) {
  for (int i = 0; i < length; ++i) {
    if (ascii_upper(name[i]) != upper[i])
      return false;
  }
  return true;
}

// The port digits, the superscripts among them, as Windows documents them.
bool is_port_digit(char16_t unit) {
  return (unit >= u'0' && unit <= u'9') || unit == u'\u00B9' || unit == u'\u00B2' ||
         unit == u'\u00B3';
}

// Windows takes these names, in any case, for its devices in every
// directory, also with an extension ("aux.txt", "COM¹.tar.gz") and with
// blanks before the extension: a rename to one reaches the device, or fails
// with a misleading error, instead of naming a file.
bool is_device_name(const char16_t* name) {
  int length = 0;
  while (name[length] != 0 && name[length] != u'.')
    ++length;
  while (length > 0 && name[length - 1] == u' ')
    --length;
  if (length == 3) {
    for (const char16_t* device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
      if (starts_as(name, device, 3))
        return true;
    }
    return false;
  }
  return length == 4 && (starts_as(name, u"COM", 3) || starts_as(name, u"LPT", 3)) &&
         is_port_digit(name[3]);
}

}  // namespace

// Windows refuses these units in a name, but for ":", which names an
// alternate data stream on NTFS, and it drops a final dot or blank: a rename
// to such a name would make something other than the name asked for. The
// names of its devices are no names of files either.
bool is_valid_entry_name(const char16_t* name) {
  if (name[0] == 0 || is_dot_name(name) || is_device_name(name))
    return false;
  const char16_t* unit = name;
  for (; *unit != 0; ++unit) {
    if (is_forbidden_in_name(*unit))
      return false;
  }
  return unit[-1] != u'.' && unit[-1] != u' ';
}

// One write per line: a line that WriteFile took is the file's even if the
// process is killed right after.
struct LogFile {
  int descriptor;
  long long length;
};

LogFile* create_log_file(const char* path) {
  // Binary, so that the file holds the same bytes as on every other system;
  // each line goes to the end of the file, so that a file that another
  // process cut stays shorter than what was appended.
  const int descriptor =
      _open(path, _O_WRONLY | _O_APPEND | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (descriptor < 0)
    return nullptr;
  return new LogFile{descriptor, 0};
}

bool append_to_log_file(LogFile* file, const char* bytes, size_t length) {
  while (length > 0) {
    const int chunk = length > 1u << 30 ? 1 << 30 : int(length);
    const int written = _write(file->descriptor, bytes, unsigned(chunk));
    if (written <= 0)
      return false;
    bytes += written;
    length -= size_t(written);
    file->length += written;
  }
  return true;
}

bool log_file_was_cut(LogFile* file) {
  struct _stat64 status;
  return _fstat64(file->descriptor, &status) == 0 && status.st_size < file->length;
}

bool close_log_file(LogFile* file, bool sync) {
  const bool kept = !sync || _commit(file->descriptor) == 0;
  int error = kept ? 0 : errno != 0 ? errno : EIO;
  if (_close(file->descriptor) != 0 && error == 0)
    error = errno;
  delete file;
  errno = error;
  return error == 0;
}

// Names differ only by case on Windows, so the entry must be listed under
// the very name asked for.
bool entry_exists(const char16_t* path) {
  return listed_as_named(wide(path));
}

// The entry is looked up under the name with its ASCII letters' case turned:
// found under its own name, the directory ignores case.
bool directory_ignores_case(const char16_t* directory, const char16_t* name) {
  if (name == nullptr)
    return true;
  std::wstring turned(wide(name));
  bool letters = false;
  for (wchar_t& unit : turned) {
    const wchar_t before = unit;
    if (unit >= L'a' && unit <= L'z')
      unit = wchar_t(unit - L'a' + L'A');
    else if (unit >= L'A' && unit <= L'Z')
      unit = wchar_t(unit - L'A' + L'a');
    letters = letters || unit != before;
  }
  if (!letters)
    return true;
  const std::wstring path = std::wstring(wide(directory)) + L"/" + turned;
  WIN32_FIND_DATAW data;
  std::wstring room;
  const HANDLE handle = FindFirstFileExW(system_path(path.c_str(), &room), FindExInfoStandard,
                                         &data, FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  FindClose(handle);
  return std::wcscmp(data.cFileName, wide(name)) == 0;
}

// The invariant upper case, which NTFS's table of upper cases follows.
void fold_name_case(const char16_t* name, char16_t* out, int capacity) {
  const int written = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide(name), -1,
                                    reinterpret_cast<wchar_t*>(out), capacity, nullptr, nullptr, 0);
  if (written > 0)
    return;
  int length = 0;
  for (; name[length] != 0 && length < capacity - 1; ++length)
    out[length] = name[length];
  out[length] = 0;
}

// The volume and the file index, which NTFS keeps for a file across renames.
bool entry_identity(const char16_t* path, DirectoryIdentity* identity) {
  std::wstring room;
  const HANDLE handle = CreateFileW(
      system_path(wide(path), &room), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information) != 0;
  CloseHandle(handle);
  if (!known)
    return false;
  identity->device = information.dwVolumeSerialNumber;
  identity->node = std::uint64_t(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  return true;
}

void current_directory(char16_t* out, int capacity) {
  const DWORD length = GetCurrentDirectoryW(DWORD(capacity), reinterpret_cast<wchar_t*>(out));
  if (length == 0 || length >= DWORD(capacity))
    out[0] = 0;
}

int decode_in_code_page(std::int32_t code_page, const char* bytes, int length, char16_t* out,
                        int capacity) {
  if (length == 0)
    return 0;
  const int written = MultiByteToWideChar(UINT(code_page), MB_ERR_INVALID_CHARS, bytes, length,
                                          reinterpret_cast<wchar_t*>(out), capacity);
  return written > 0 ? written : -1;
}

int encode_in_code_page(std::int32_t code_page, const char16_t* text, int length, char* out,
                        int capacity) {
  if (length == 0)
    return 0;
  BOOL substituted = FALSE;
  const int written = WideCharToMultiByte(UINT(code_page), WC_NO_BEST_FIT_CHARS, wide(text), length,
                                          out, capacity, nullptr, &substituted);
  return written > 0 && !substituted ? written : -1;
}

bool names_are_bytes() {
  return false;
}

namespace {

// FAT makes a file's index from the place of its entry in its directory, so
// that a rename can change it; the other file systems keep it.
bool lasting_file_indexes(HANDLE handle, DWORD serial) {
  static DWORD known_serial = 0;
  static bool known = false;
  static bool lasting = true;
  if (known && serial == known_serial)
    return lasting;
  wchar_t name[MAX_PATH + 1];
  if (!GetVolumeInformationByHandleW(handle, nullptr, 0, nullptr, nullptr, nullptr, name,
                                     MAX_PATH + 1)) {
    return true;
  }
  known_serial = serial;
  known = true;
  lasting = _wcsnicmp(name, L"FAT", 3) != 0 && _wcsicmp(name, L"exFAT") != 0;
  return lasting;
}

// The entry itself, a reparse point or a directory as well as a file, open
// for its attributes only and in the way of no one.
HANDLE open_entry(const wchar_t* path, DWORD flags) {
  std::wstring room;
  return CreateFileW(system_path(path, &room), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool identity_of(const wchar_t* path, EntryIdentity* identity) {
  HANDLE handle = open_entry(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION information;
  const bool got = GetFileInformationByHandle(handle, &information) != 0 &&
                   lasting_file_indexes(handle, information.dwVolumeSerialNumber);
  CloseHandle(handle);
  if (!got)
    return false;
  identity->device = information.dwVolumeSerialNumber;
  identity->node =
      (std::uint64_t(information.nFileIndexHigh) << 32) | std::uint64_t(information.nFileIndexLow);
  identity->birth = 0;
  return true;
}

bool has_wide_prefix(const wchar_t* text, const wchar_t* prefix) {
  return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

// What FindFirstFileExW lists for the path, which it does not follow.
bool listing_of(const std::wstring& path, WIN32_FIND_DATAW* data) {
  std::wstring room;
  HANDLE handle = FindFirstFileExW(system_path(path.c_str(), &room), FindExInfoStandard, data,
                                   FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  FindClose(handle);
  return true;
}

// The part of an absolute path that names a volume, "X:/" or
// "//server/share", and its length; 0 for a path of another form.
size_t volume_length(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && path[2] == L'/' &&
      ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'))) {
    return 3;
  }
  if (path.size() < 3 || path[0] != L'/' || path[1] != L'/' || path[2] == L'/' || path[2] == L'?' ||
      path[2] == L'.') {
    return 0;
  }
  const size_t server_end = path.find(L'/', 2);
  if (server_end == std::wstring::npos || server_end + 1 >= path.size())
    return 0;
  const size_t share_end = path.find(L'/', server_end + 1);
  return share_end == std::wstring::npos ? path.size() : share_end;
}

}  // namespace

bool lasting_entry_identity(const char16_t* path, EntryIdentity* identity) {
  return identity_of(wide(path), identity);
}

// A handle of this layer is its path: the entry is found by its own.
bool lasting_entry_identity_in(const DirectoryHandle*, const char16_t*, const char16_t* path,
                               EntryIdentity* identity) {
  return lasting_entry_identity(path, identity);
}

bool real_directory_path(const char16_t* path, char16_t* out, int capacity) {
  HANDLE handle = open_entry(wide(path), 0);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  BY_HANDLE_FILE_INFORMATION information;
  std::wstring real(32768, L'\0');
  const bool directory = GetFileInformationByHandle(handle, &information) != 0 &&
                         (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD length = directory
                           ? GetFinalPathNameByHandleW(handle, real.data(), DWORD(real.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS)
                           : 0;
  CloseHandle(handle);
  if (length == 0 || length >= real.size())
    return false;
  real.resize(length);
  // The long form that the path comes back in, which a shorter path does
  // not need and the \\?\-less form of every other path does not have.
  if (has_wide_prefix(real.c_str(), L"\\\\?\\UNC\\")) {
    real = L"\\\\" + real.substr(8);
  } else if (has_wide_prefix(real.c_str(), L"\\\\?\\")) {
    real = real.substr(4);
  }
  if (real.size() >= size_t(capacity))
    return false;
  real.copy(reinterpret_cast<wchar_t*>(out), real.size());
  out[real.size()] = 0;
  return true;
}

bool backslash_separates() {
  return true;
}

// Windows has no call that opens a path relative to a directory handle
// without following a reparse point, so each component is looked at before
// it is gone through, and the renames go by the path so checked.
struct HeldDirectory {
  std::wstring path;  // "/"-separated
};

HeldDirectory* hold_directory(const HeldDirectory* base, const char16_t* path, int* error) {
  std::wstring text(wide(path));
  for (wchar_t& unit : text) {
    if (unit == L'\\')
      unit = L'/';
  }
  std::wstring held;
  size_t at = 0;
  if (base != nullptr) {
    held = base->path;
  } else {
    at = volume_length(text);
    if (at == 0) {
      *error = EINVAL;
      return nullptr;
    }
    held = text.substr(0, at);
    const DWORD attributes = GetFileAttributesW(held.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = ENOENT;
      return nullptr;
    }
  }
  while (at <= text.size()) {
    size_t end = text.find(L'/', at);
    if (end == std::wstring::npos)
      end = text.size();
    const std::wstring component = text.substr(at, end - at);
    at = end + 1;
    if (component.empty())
      continue;
    if (component == L"." || component == L"..") {
      *error = EINVAL;
      return nullptr;
    }
    const std::wstring below = held + (held.back() == L'/' ? L"" : L"/") + component;
    WIN32_FIND_DATAW data;
    if (!listing_of(below, &data)) {
      *error = ENOENT;
      return nullptr;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      *error = ELOOP;
      return nullptr;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      *error = ENOTDIR;
      return nullptr;
    }
    held = below;
  }
  return new HeldDirectory{held};
}

void release_directory(HeldDirectory* directory) {
  delete directory;
}

namespace {

std::wstring held_entry_path(const HeldDirectory* directory, const char16_t* name) {
  const std::wstring& path = directory->path;
  return path + (path.back() == L'/' ? L"" : L"/") + wide(name);
}

}  // namespace

int find_held_entry(const HeldDirectory* directory, const char16_t* name, EntryIdentity* identity,
                    bool* known) {
  const std::wstring path = held_entry_path(directory, name);
  if (!listed_as_named(path.c_str()))
    return ENOENT;
  *known = identity_of(path.c_str(), identity);
  return 0;
}

int rename_held_entry(const HeldDirectory* directory, const char16_t* old_name,
                      const char16_t* new_name) {
  const std::wstring old_path = held_entry_path(directory, old_name);
  const std::wstring new_path = held_entry_path(directory, new_name);
  return rename_entry(reinterpret_cast<const char16_t*>(old_path.c_str()),
                      reinterpret_cast<const char16_t*>(new_path.c_str()));
}
