/*
 * Answers the platform calls from a file system in memory, the global fake, which tests fill,
 * inspect and reset. Directories are found by their full path, and an entry that is a directory
 * also has a record of its own under that path, so a rename has to update both. Operations are
 * logged, and several count their calls so that a test can make a chosen one fail. One recursive
 * mutex guards the calls that threads make while walking and renaming. Open directory handles
 * follow a moved directory; searches keep the path they were opened with.
 */
#include "platform/fake_platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <thread>

#include "platform/platform.h"
#include "platform/utf16.h"
#include "platform/utf8_names.h"

// Holds the settings of a test as well as what the calls record, so one assignment in fake_reset
// clears both.
FakeFileSystem fake;

const char platform_line_end[] = "\n";
const PastingShell platform_shell = PastingShell::posix;

// The path is the key of the directory in fake.directories at this moment; move_subtree rewrites
// it, so it has to be read under the mutex.
struct DirectoryHandle {
  std::u16string path;
};

namespace {

// Every call that looks at the file system holds it; recursive, since the
// hook before a rename may call the fake again.
std::recursive_mutex fake_mutex;
using Locked = std::lock_guard<std::recursive_mutex>;

// The handles open now, which follow their directories when they move.
std::set<DirectoryHandle*> open_handles;

// Waits a time of up to fake.call_delay_us, different on each call.
void delay_call() {
  if (fake.call_delay_us <= 0)
    return;
  // Each thread has its own generator, seeded from its id, so threads draw different delays
  // without sharing a lock.
  thread_local std::minstd_rand random(
      unsigned(std::hash<std::thread::id>{}(std::this_thread::get_id())));
  std::this_thread::sleep_for(
      std::chrono::microseconds(random() % unsigned(fake.call_delay_us + 1)));
}

// The count goes up before the comparison, so calls are numbered from 1: a failure with call 2
// lets the first call pass and fails the second. The error is written only when the result is
// true. The caller holds fake_mutex, which protects the count.
bool should_fail(FakeOperation operation, int* error) {
  const int call = ++fake.calls[operation];
  for (const FakeFailure& failure : fake.failures) {
    if (failure.operation == operation && failure.call == call) {
      *error = failure.error;
      return true;
    }
  }
  return false;
}

// Splits at the last slash: "a/b/c" gives "a/b" and "c". A path without a slash gives an empty
// directory, and so does "/c".
void split_path(const std::u16string& path, std::u16string* directory, std::u16string* name) {
  const size_t slash = path.rfind(u'/');
  *directory = slash == std::u16string::npos ? u"" : path.substr(0, slash);
  *name = slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Compares names exactly, whatever names_ignore_case says. The pointer leads into the entry list
// of the directory, so adding an entry there can make it invalid.
FakeEntry* find_entry(const std::u16string& directory, const std::u16string& name) {
  auto found = fake.directories.find(directory);
  if (found == fake.directories.end())
    return nullptr;
  for (FakeEntry& entry : found->second.entries) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

// Moves every directory at or below old_path to the same place below new_path.
void move_subtree(const std::u16string& old_path, const std::u16string& new_path) {
  // The moved directories are collected apart, because a new path put into the map during the walk
  // could be met again: moving "a" to "a/b" would yield paths that still begin with "a/".
  std::map<std::u16string, FakeDirectory> moved;
  for (auto it = fake.directories.begin(); it != fake.directories.end();) {
    const std::u16string& path = it->first;
    // The slash in the prefix keeps a neighbour out: moving "a" takes "a/c" along but not "ab".
    if (path == old_path || path.rfind(old_path + u"/", 0) == 0) {
      // The new key is built before the erase, since path refers to the key that the erase
      // destroys.
      moved[new_path + path.substr(old_path.size())] = std::move(it->second);
      it = fake.directories.erase(it);
    } else {
      ++it;
    }
  }
  fake.directories.merge(moved);
  for (DirectoryHandle* handle : open_handles) {
    if (handle->path == old_path || handle->path.rfind(old_path + u"/", 0) == 0)
      handle->path = new_path + handle->path.substr(old_path.size());
  }
}

// A name that does not fit is cut to entry_name_capacity - 1 units, which leaves room for the
// terminator.
void copy_name(const std::u16string& name, char16_t* target) {
  const size_t length = name.size() < entry_name_capacity ? name.size() : entry_name_capacity - 1;
  name.copy(target, length);
  target[length] = 0;
}

}  // namespace

// The position is the index of the next entry to hand out. The flag tells a failed read from the
// end of the list, since next_directory_entry returns false for both.
struct DirectorySearch {
  std::u16string directory;
  size_t position;
  bool failed;
};

void fake_reset() {
  fake = FakeFileSystem{};
}

// A parent has to be added before its children; otherwise the directory exists but no listing
// shows it. Adding the same path again replaces its list of entries by the two dot entries.
void fake_add_directory(const std::u16string& path) {
  FakeDirectory& directory = fake.directories[path];
  directory.entries = {{u".", attribute_directory}, {u"..", attribute_directory}};
  directory.identity = ++fake.last_identity;
  std::u16string parent;
  std::u16string name;
  split_path(path, &parent, &name);
  if (fake.directories.count(parent) != 0) {
    fake_add_file(parent, name, attribute_directory);
    // The entry got a number of its own from fake_add_file; here it takes the directory's, so that
    // both ways to look at the directory give the same identity.
    fake.directories[parent].entries.back().identity = directory.identity;
  }
}

void fake_add_file(const std::u16string& directory, const std::u16string& name,
                   std::uint32_t attributes) {
  FakeEntry entry{name, attributes};
  entry.identity = ++fake.last_identity;
  // A directory that was not added before is created here, without the dot entries.
  fake.directories[directory].entries.push_back(entry);
}

FakeEntry* fake_entry(const std::u16string& directory, const std::u16string& name) {
  return find_entry(directory, name);
}

std::vector<std::u16string> fake_names(const std::u16string& directory) {
  std::vector<std::u16string> names;
  for (const FakeEntry& entry : fake.directories[directory].entries) {
    if (entry.name != u"." && entry.name != u"..")
      names.push_back(entry.name);
  }
  return names;
}

// Returns a copy made under the mutex, so a test can look at the log while other threads still add
// to it.
std::vector<std::string> fake_log_now() {
  Locked locked(fake_mutex);
  return fake.log;
}

std::string fake_utf8(const std::u16string& text) {
  char bytes[4096];
  encode_console_utf8(text.c_str(), bytes, sizeof bytes);
  return bytes;
}

void set_console_output_code_page(std::int32_t code_page) {
  fake.last_code_page = code_page;
}

void argument_to_utf16(const char* text, char16_t* out, int capacity) {
  decode_name_bytes(text, int(std::char_traits<char>::length(text)), out, capacity);
}

int argument_character(const char* text, char32_t* code_point) {
  // A UTF-8 character has at most four bytes, so the length is bounded there and long text is not
  // measured again for each character.
  return decode_name_character(text, int(strnlen(text, 4)), code_point);
}

namespace {

struct GlyphByte {
  char16_t unit;
  char byte;
};

// Windows' code page 437 draws these characters at control positions.
constexpr GlyphByte glyphs_437[] = {
    {u'\u263A', '\x01'}, {u'\u266A', '\x0D'}, {u'\u2190', '\x1B'}, {u'\u2302', '\x7F'}};

// None of the glyph bytes is 0, so 0 is free to mean that the unit has no glyph.
char glyph_byte_437(char16_t unit) {
  for (const GlyphByte& glyph : glyphs_437) {
    if (glyph.unit == unit)
      return glyph.byte;
  }
  return 0;
}

// Code page 437 as Windows converts to it, as far as its control positions
// go; the rest of the text as UTF-8.
void convert_like_437(const char16_t* text, char* out, int capacity) {
  int written = 0;
  while (*text != 0) {
    const int units = character_units(text);
    // The rest of the array is zero, so a glyph byte is already a terminated string of length 1. A
    // first byte of 0 means the character still has to be encoded.
    char bytes[8] = {glyph_byte_437(*text)};
    if (bytes[0] == 0) {
      const char16_t character[3] = {text[0], units == 2 ? text[1] : char16_t(0), 0};
      encode_console_utf8(character, bytes, sizeof bytes);
    }
    text += units;
    const int length = int(std::strlen(bytes));
    // Stops before a character that does not fit whole with the terminator. With capacity 4 and 2
    // bytes written, a character of 2 bytes is left out, since 2 + 2 leaves no room for the final
    // 0.
    if (written + length >= capacity)
      break;
    std::memcpy(out + written, bytes, size_t(length));
    written += length;
  }
  out[written] = 0;
}

}  // namespace

// The fake converts to UTF-8 whatever the code page, but for the control
// positions of 437: the walkers' output is what the tests look at, not the
// conversion.
void utf16_to_code_page(std::int32_t code_page, const char16_t* text, char* out, int capacity) {
  if (code_page == 437) {
    convert_like_437(text, out, capacity);
  } else {
    encode_console_utf8(text, out, capacity);
  }
}

bool can_convert_to_code_page(std::int32_t code_page) {
  return fake.unconvertible_code_pages.count(code_page) == 0;
}

bool standard_output_is_terminal() {
  return fake.output_is_terminal;
}

bool standard_error_is_terminal() {
  return fake.error_is_terminal;
}

namespace {

DirectorySearch* open_search(const std::u16string& directory, DirectoryEntry* entry) {
  Locked locked(fake_mutex);
  int error = 0;
  auto found = fake.directories.find(directory);
  // The failure test comes first, so the call is counted even when the directory is missing. A
  // readable_entries of 0 fails the open itself; a larger number fails a later read, and a
  // negative one sets no limit.
  if (should_fail(FakeOperation::open, &error) || found == fake.directories.end() ||
      found->second.entries.empty() || found->second.readable_entries == 0) {
    fake.log.push_back("open failed " + fake_utf8(directory));
    return nullptr;
  }
  fake.log.push_back("open " + fake_utf8(directory));
  ++fake.open_searches;
  // Keeps the highest number of searches open at one time, which a test can compare with a limit.
  if (fake.open_searches > fake.most_open_searches)
    fake.most_open_searches = fake.open_searches;
  const FakeEntry& first = found->second.entries[0];
  entry->attributes = first.attributes;
  copy_name(first.name, entry->name);
  // The first entry is handed out by the open, so the search continues at index 1. The caller owns
  // the search until close_directory_search deletes it.
  return new DirectorySearch{directory, 1, false};
}

}  // namespace

DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry) {
  std::u16string directory(pattern);
  // The pattern must have at least these two units, or the subtraction wraps around.
  directory.resize(directory.size() - 2);  // the "/*"
  return open_search(directory, entry);
}

bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry) {
  // Waits before taking the mutex, so that the delays of several threads overlap instead of
  // following one another.
  delay_call();
  Locked locked(fake_mutex);
  int error = 0;
  if (should_fail(FakeOperation::next, &error)) {
    search->failed = true;
    return false;
  }
  const FakeDirectory& directory = fake.directories[search->directory];
  const std::vector<FakeEntry>& entries = directory.entries;
  // With readable_entries 3 the open gives entry 0, two calls give entries 1 and 2, and the third
  // call fails.
  if (directory.readable_entries >= 0 && search->position >= size_t(directory.readable_entries)) {
    search->failed = true;
    return false;
  }
  if (search->position >= entries.size())
    return false;
  // A rename changes an entry in place, so the index neither skips nor repeats an entry when names
  // change during the search.
  const FakeEntry& next = entries[search->position++];
  entry->attributes = next.attributes;
  copy_name(next.name, entry->name);
  return true;
}

bool directory_search_failed(const DirectorySearch* search) {
  return search->failed;
}

void close_directory_search(DirectorySearch* search) {
  Locked locked(fake_mutex);
  fake.log.push_back("close " + fake_utf8(search->directory));
  --fake.open_searches;
  delete search;
}

bool directory_search_identity(const DirectorySearch* search, DirectoryIdentity* identity) {
  Locked locked(fake_mutex);
  const std::uint64_t node = fake.directories[search->directory].identity;
  // Stands for a file system that cannot tell the identity of a directory. Otherwise the device is
  // 1 for every directory and the node alone tells them apart.
  if (node == no_fake_identity)
    return false;
  identity->device = 1;
  identity->node = node;
  return true;
}

namespace {

// The logged paths are kept apart from the places acted on, because a rename through a handle acts
// where the directory is now, which can differ from the path the caller gave.
struct FakeRename {
  // What the log shows.
  std::u16string old_path;
  std::u16string new_path;
  std::u16string old_directory;
  std::u16string old_name;
  std::u16string new_directory;
  std::u16string new_name;
  // Where a renamed directory and what is below it moves from and to.
  std::u16string moved_from;
  std::u16string moved_to;
};

// Returns 0 or an error number. The attempt is logged before any check, so failed renames appear
// in the log too. The order of the checks decides which error is reported when several apply: an
// existing target, for example, gives EEXIST even in another directory.
int rename_in(const FakeRename& rename) {
  const auto& [old_path, new_path, old_directory, old_name, new_directory, new_name, moved_from,
               moved_to] = rename;
  Locked locked(fake_mutex);
  fake.log.push_back("rename " + fake_utf8(old_path) + " -> " + fake_utf8(new_path));
  int error = 0;
  if (should_fail(FakeOperation::rename, &error))
    return error;
  FakeEntry* entry = find_entry(old_directory, old_name);
  if (entry == nullptr)
    return ENOENT;
  // As Linux does: "." and ".." name directories that are in use.
  if (is_dot_name(old_name.c_str()))
    return EBUSY;
  if (entry->rename_error != 0)
    return entry->rename_error;
  // Renaming an entry to its own name also ends here, since the search finds the entry itself.
  if (find_entry(new_directory, new_name) != nullptr)
    return EEXIST;
  if (old_directory != new_directory)
    return EXDEV;
  // The entry keeps its place in the listing and its identity; only the name changes.
  entry->name = new_name;
  if ((entry->attributes & attribute_directory) != 0)
    move_subtree(moved_from, moved_to);
  return 0;
}

}  // namespace

int rename_entry(const char16_t* old_path, const char16_t* new_path) {
  // Held across the hook and the rename, so no other thread can act between them; rename_in takes
  // it a second time.
  Locked locked(fake_mutex);
  if (fake.before_rename)
    fake.before_rename();
  std::u16string old_directory, old_name, new_directory, new_name;
  split_path(old_path, &old_directory, &old_name);
  split_path(new_path, &new_directory, &new_name);
  return rename_in(
      {old_path, new_path, old_directory, old_name, new_directory, new_name, old_path, new_path});
}

DirectoryHandle* open_directory(DirectoryHandle* parent, const char16_t* name,
                                const char16_t* path) {
  delay_call();
  Locked locked(fake_mutex);
  // The path below the parent is used when there is a parent and a name, so a child is found even
  // after its parent moved. The parent's path is read under the mutex because a move may be
  // changing it.
  const std::u16string directory =
      parent != nullptr && name != nullptr ? parent->path + u"/" + name : std::u16string(path);
  if (fake.directories.count(directory) == 0) {
    fake.log.push_back("open failed " + fake_utf8(directory));
    return nullptr;
  }
  auto* handle = new DirectoryHandle{directory};
  // Registered so that move_subtree can update its path. The caller has to end it with
  // close_directory, which takes it out of the set before deleting it, so no move writes to a
  // deleted handle.
  open_handles.insert(handle);
  return handle;
}

void close_directory(DirectoryHandle* directory) {
  if (directory == nullptr)
    return;
  Locked locked(fake_mutex);
  open_handles.erase(directory);
  delete directory;
}

DirectorySearch* open_handle_search(DirectoryHandle* directory, DirectoryEntry* entry) {
  delay_call();
  Locked locked(fake_mutex);
  return open_search(directory->path, entry);
}

bool directory_identity(const DirectoryHandle* directory, DirectoryIdentity* identity) {
  Locked locked(fake_mutex);
  const std::uint64_t node = fake.directories[directory->path].identity;
  if (node == no_fake_identity)
    return false;
  identity->device = 1;
  identity->node = node;
  return true;
}

// The directory is the handle's, wherever it went; the paths are what the
// log shows.
int rename_in_directory(DirectoryHandle* directory, const DirectoryPlace&, const char16_t* old_path,
                        const char16_t* new_path, bool, const RenameGate& gate) {
  {
    // Another process may move the directory first: the rename follows it.
    Locked locked(fake_mutex);
    // The mutex is released after the hook, unlike in rename_entry, so other threads can change
    // the file system before the rename itself.
    if (fake.before_rename)
      fake.before_rename();
  }
  // The gate may wait for a thread that calls the fake.
  if (!gate.passes(gate.context))
    return rename_gate_closed;
  Locked locked(fake_mutex);
  std::u16string old_directory, old_name, new_directory, new_name;
  split_path(old_path, &old_directory, &old_name);
  split_path(new_path, &new_directory, &new_name);
  std::u16string moved_from = old_path;
  std::u16string moved_to = new_path;
  // If the handle's directory moved from "a" to "b", a rename of "a/x" to "a/y" is logged with
  // those paths but acts on "b/x" and "b/y". Paths in two different directories stay as given, so
  // that rename_in can refuse them.
  if (old_directory == new_directory) {
    old_directory = new_directory = directory->path;
    moved_from = directory->path + u"/" + old_name;
    moved_to = directory->path + u"/" + new_name;
  }
  return rename_in(
      {old_path, new_path, old_directory, old_name, new_directory, new_name, moved_from, moved_to});
}

bool directory_handle_ignores_case(const DirectoryHandle* directory, const char16_t* name) {
  std::u16string path;
  {
    Locked locked(fake_mutex);
    path = directory->path;
  }
  return directory_ignores_case(path.c_str(), name);
}

bool directory_is_remote(const DirectoryHandle*) {
  return fake.remote;
}

// Compares the handle's present path with the expected one, so it turns false once the directory
// has moved away, even if another directory now stands at the old path.
bool directory_is_at(const DirectoryHandle* directory, const DirectoryHandle* base,
                     const char16_t* path) {
  Locked locked(fake_mutex);
  const std::u16string full = base != nullptr ? base->path + u"/" + path : std::u16string(path);
  return directory->path == full && fake.directories.count(full) != 0;
}

bool is_valid_entry_name(const char16_t* name) {
  return name[0] != 0 && !is_dot_name(name) &&
         std::u16string_view(name).find(u'/') == std::u16string_view::npos;
}

// The length counts the bytes appended through this object; log_file_was_cut compares it with the
// text that is there now.
struct LogFile {
  std::string path;
  size_t length = 0;
};

LogFile* create_log_file(const char* path) {
  Locked locked(fake_mutex);
  int error = 0;
  // Creation is exclusive: an existing file is left alone and gives EEXIST. A planned failure
  // reports its own error, unless that is 0.
  if (should_fail(FakeOperation::create, &error) || fake.files.count(path) != 0) {
    errno = error != 0 ? error : EEXIST;
    return nullptr;
  }
  fake.files[path];
  char16_t wide_path[1024];
  decode_name_bytes(path, int(std::strlen(path)), wide_path, 1024);
  std::u16string directory, name;
  split_path(wide_path, &directory, &name);
  // The file shows up in listings only where its directory was added; its text is kept in either
  // case.
  if (fake.directories.count(directory) != 0)
    fake_add_file(directory, name);
  return new LogFile{path};
}

bool append_to_log_file(LogFile* file, const char* bytes, size_t length) {
  Locked locked(fake_mutex);
  int error = 0;
  if (should_fail(FakeOperation::write, &error)) {
    errno = error;
    return false;
  }
  // Each append is also kept as a separate item, so a test can see how the bytes were divided,
  // which the joined text no longer shows. A failed append leaves both, and the length, unchanged.
  fake.writes.emplace_back(bytes, length);
  fake.files[file->path].append(bytes, length);
  file->length += length;
  return true;
}

// A test cuts a file by making its text shorter.
bool log_file_was_cut(LogFile* file) {
  // After 10 appended bytes, a text shortened to 4 counts as cut; a text that grew does not.
  return fake.files[file->path].size() < file->length;
}

bool close_log_file(LogFile* file, bool sync) {
  Locked locked(fake_mutex);
  // The object is gone whatever the result, so the caller must not use it again after a failed
  // sync. Without sync nothing is logged or counted.
  delete file;
  if (!sync)
    return true;
  fake.log.push_back("sync");
  int error = 0;
  if (should_fail(FakeOperation::sync, &error)) {
    errno = error;
    return false;
  }
  return true;
}

bool entry_exists(const char16_t* path) {
  Locked locked(fake_mutex);
  std::u16string directory, name;
  split_path(path, &directory, &name);
  return find_entry(directory, name) != nullptr;
}

bool directory_ignores_case(const char16_t* directory, const char16_t* name) {
  Locked locked(fake_mutex);
  // Each question is recorded, so a test can see which directories were asked about. A null name
  // leaves the path ending in a slash.
  fake.case_probes.push_back(std::u16string(directory) + u"/" + (name == nullptr ? u"" : name));
  return fake.names_ignore_case;
}

void fold_name_case(const char16_t* name, char16_t* out, int capacity) {
  int length = 0;
  for (; name[length] != 0 && length < capacity - 1; ++length) {
    const char16_t unit = name[length];
    // Only the letters a to z change, so names that differ in the case of an accented letter stay
    // different.
    out[length] = unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit;
  }
  out[length] = 0;
}

bool entry_identity(const char16_t* path, DirectoryIdentity* identity) {
  Locked locked(fake_mutex);
  std::u16string directory, name;
  split_path(path, &directory, &name);
  const FakeEntry* entry = find_entry(directory, name);
  if (entry == nullptr)
    return false;
  *identity = {0, entry->identity};
  return true;
}

void current_directory(char16_t* out, int capacity) {
  const std::u16string_view directory = fake.working_directory;
  // A longer path is cut to leave room for the terminator; the capacity has to be at least 1.
  const size_t length = std::min(directory.size(), size_t(capacity - 1));
  directory.copy(out, length);
  out[length] = 0;
}

bool names_are_bytes() {
  return fake.names_are_bytes;
}

bool lasting_entry_identity(const char16_t* path, EntryIdentity* identity) {
  Locked locked(fake_mutex);
  std::u16string directory, name;
  split_path(path, &directory, &name);
  const FakeEntry* entry = find_entry(directory, name);
  // An identity of 0 means that none is known, which a test can set on an entry. A rename keeps
  // the number, so the entry can be recognised under its new name.
  if (entry == nullptr || entry->identity == 0)
    return false;
  *identity = {1, entry->identity, 0};
  return true;
}

// Looked up where the handle's directory is now, as a descriptor finds it.
bool lasting_entry_identity_in(const DirectoryHandle* directory, const char16_t* name,
                               const char16_t* path, EntryIdentity* identity) {
  if (directory == nullptr)
    return lasting_entry_identity(path, identity);
  Locked locked(fake_mutex);
  const FakeEntry* entry = find_entry(directory->path, name);
  if (entry == nullptr || entry->identity == 0)
    return false;
  *identity = {1, entry->identity, 0};
  return true;
}

bool real_directory_path(const char16_t* path, char16_t* out, int capacity) {
  std::u16string real = path;
  // A relative path such as "a/b" becomes "/fake/work/a/b"; dot components are not resolved. If
  // the result and its terminator do not fit, out stays untouched.
  if (real.empty() || real[0] != u'/')
    real = u"/fake/work/" + real;
  if (real.size() >= size_t(capacity))
    return false;
  real.copy(out, real.size());
  out[real.size()] = 0;
  return true;
}

bool backslash_separates() {
  return !fake.names_are_bytes;
}

struct HeldDirectory {
  // The directory's key in fake.directories: "" for the working directory.
  std::u16string key;
};

// Walks the path one component at a time and checks each before going below it, reporting the
// reason for a refusal through error. With a base the path is relative to it; without one it must
// lie at or below "/fake/work", whose key is the empty string. The result belongs to the caller
// until release_directory, and its key does not follow a later move.
HeldDirectory* hold_directory(const HeldDirectory* base, const char16_t* path, int* error) {
  std::u16string text = path;
  std::u16string key;
  if (base != nullptr) {
    key = base->key;
  } else if (text == u"/fake/work" || text.rfind(u"/fake/work/", 0) == 0) {
    // The prefix with its slash has 11 units, but "/fake/work" alone has 10; the minimum keeps
    // substr from throwing on it.
    text = text.substr(std::min(text.size(), size_t(11)));
  } else {
    *error = text.empty() || text[0] != u'/' ? EINVAL : ENOENT;
    return nullptr;
  }
  // The last round may start at the end of the text and then finds an empty component. Empty
  // components are skipped, so "a//b" and "a/b/" work, and an empty path below a base gives the
  // base itself.
  for (size_t at = 0; at <= text.size();) {
    size_t end = text.find(u'/', at);
    if (end == std::u16string::npos)
      end = text.size();
    const std::u16string component = text.substr(at, end - at);
    at = end + 1;
    if (component.empty())
      continue;
    if (is_dot_name(component.c_str())) {
      *error = EINVAL;
      return nullptr;
    }
    const std::u16string below = key.empty() ? component : key + u"/" + component;
    // The working directory lists nothing: its directories are those added.
    const FakeEntry* entry = find_entry(key, component);
    if (entry == nullptr && !(key.empty() && fake.directories.count(below) != 0)) {
      *error = ENOENT;
      return nullptr;
    }
    // Tested before the directory check, so a link is refused with ELOOP even when it is also
    // marked as a directory.
    if (entry != nullptr && (entry->attributes & attribute_reparse_point) != 0) {
      *error = ELOOP;
      return nullptr;
    }
    // Besides a plain file, this refuses an entry that is marked as a directory but has no record
    // in fake.directories to walk into.
    if ((entry != nullptr && (entry->attributes & attribute_directory) == 0) ||
        fake.directories.count(below) == 0) {
      *error = ENOTDIR;
      return nullptr;
    }
    key = below;
  }
  return new HeldDirectory{key};
}

void release_directory(HeldDirectory* directory) {
  delete directory;
}

// Returns ENOENT and leaves both outputs untouched when the name is missing. An entry with
// identity 0 is found, but known is then false.
int find_held_entry(const HeldDirectory* directory, const char16_t* name, EntryIdentity* identity,
                    bool* known) {
  const FakeEntry* entry = find_entry(directory->key, name);
  if (entry == nullptr)
    return ENOENT;
  *known = entry->identity != 0;
  *identity = {1, entry->identity, 0};
  return 0;
}

int rename_held_entry(const HeldDirectory* directory, const char16_t* old_name,
                      const char16_t* new_name) {
  // An empty key takes no slash, so the log shows "x" and not "/x". Going through rename_entry
  // keeps the hook, the log and the planned failures in effect here too.
  const std::u16string prefix = directory->key.empty() ? u"" : directory->key + u"/";
  return rename_entry((prefix + old_name).c_str(), (prefix + new_name).c_str());
}
