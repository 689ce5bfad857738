// The platform layer on Windows: the Win32 API and the C runtime, wide
// functions only. wchar_t and char16_t are both UTF-16 units here.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cwchar>

#include "platform/platform.h"
#include "platform/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t));

// Asks the C runtime's start-up to expand wildcards in the arguments.
extern "C" {
int _dowildcard = -1;
}

// Text-mode streams turn each '\n' into CR LF.
const char platform_line_end[] = "\r\n";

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
  search->handle = FindFirstFileExW(wide(pattern), FindExInfoStandard, &search->data,
                                    FindExSearchNameMatch, nullptr, 0);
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

namespace {

int wide_rename(const wchar_t* old_path, const wchar_t* new_path) {
  errno = 0;
  if (_wrename(old_path, new_path) == 0)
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
  HANDLE handle =
      FindFirstFileExW(path, FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE)
    return false;
  FindClose(handle);
  return std::wcscmp(data.cFileName, last_component(path)) == 0;
}

// Some file systems and emulations report a rename that changes only the
// case of a name as done while keeping the old name; going through a free
// temporary name makes the change real.
int rename_case_through_temporary(const wchar_t* old_path, const wchar_t* new_path) {
  wchar_t temporary[1100];
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::swprintf(temporary, sizeof temporary / sizeof temporary[0], L"%ls.glyphmend-%d", new_path,
                  attempt);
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

bool differ_only_by_case(const wchar_t* a, const wchar_t* b) {
  return std::wcscmp(a, b) != 0 && CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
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

bool is_valid_entry_name(const char16_t* name) {
  if (name[0] == 0 || is_dot_name(name))
    return false;
  for (; *name != 0; ++name) {
    if (*name == u'/' || *name == u'\\')
      return false;
  }
  return true;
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
