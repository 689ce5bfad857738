#include "platform/fake_platform.h"

#include <cerrno>
#include <string_view>

#include "platform/platform.h"
#include "platform/utf8_names.h"

FakeFileSystem fake;

const char platform_line_end[] = "\n";

namespace {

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

void split_path(const std::u16string& path, std::u16string* directory, std::u16string* name) {
  const size_t slash = path.rfind(u'/');
  *directory = slash == std::u16string::npos ? u"" : path.substr(0, slash);
  *name = slash == std::u16string::npos ? path : path.substr(slash + 1);
}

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
  std::map<std::u16string, FakeDirectory> moved;
  for (auto it = fake.directories.begin(); it != fake.directories.end();) {
    const std::u16string& path = it->first;
    if (path == old_path || path.rfind(old_path + u"/", 0) == 0) {
      moved[new_path + path.substr(old_path.size())] = std::move(it->second);
      it = fake.directories.erase(it);
    } else {
      ++it;
    }
  }
  fake.directories.merge(moved);
}

void copy_name(const std::u16string& name, char16_t* target) {
  const size_t length = name.size() < entry_name_capacity ? name.size() : entry_name_capacity - 1;
  name.copy(target, length);
  target[length] = 0;
}

}  // namespace

struct DirectorySearch {
  std::u16string directory;
  size_t position;
  bool failed;
};

void fake_reset() {
  fake = FakeFileSystem{};
}

void fake_add_directory(const std::u16string& path) {
  fake.directories[path].entries = {{u".", attribute_directory}, {u"..", attribute_directory}};
  std::u16string parent;
  std::u16string name;
  split_path(path, &parent, &name);
  if (fake.directories.count(parent) != 0)
    fake_add_file(parent, name, attribute_directory);
}

void fake_add_file(const std::u16string& directory, const std::u16string& name,
                   std::uint32_t attributes) {
  fake.directories[directory].entries.push_back({name, attributes});
}

std::vector<std::u16string> fake_names(const std::u16string& directory) {
  std::vector<std::u16string> names;
  for (const FakeEntry& entry : fake.directories[directory].entries) {
    if (entry.name != u"." && entry.name != u"..")
      names.push_back(entry.name);
  }
  return names;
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

// The fake converts to UTF-8 whatever the code page: the walkers' output is
// what the tests look at, not the conversion.
void utf16_to_code_page(std::int32_t, const char16_t* text, char* out, int capacity) {
  encode_console_utf8(text, out, capacity);
}

DirectorySearch* open_directory_search(const char16_t* pattern, DirectoryEntry* entry) {
  std::u16string directory(pattern);
  directory.resize(directory.size() - 2);  // the "/*"
  int error = 0;
  auto found = fake.directories.find(directory);
  if (should_fail(FakeOperation::open, &error) || found == fake.directories.end() ||
      found->second.entries.empty()) {
    fake.log.push_back("open failed " + fake_utf8(directory));
    return nullptr;
  }
  fake.log.push_back("open " + fake_utf8(directory));
  ++fake.open_searches;
  const FakeEntry& first = found->second.entries[0];
  entry->attributes = first.attributes;
  copy_name(first.name, entry->name);
  return new DirectorySearch{directory, 1, false};
}

bool next_directory_entry(DirectorySearch* search, DirectoryEntry* entry) {
  int error = 0;
  if (should_fail(FakeOperation::next, &error)) {
    search->failed = true;
    return false;
  }
  const std::vector<FakeEntry>& entries = fake.directories[search->directory].entries;
  if (search->position >= entries.size())
    return false;
  const FakeEntry& next = entries[search->position++];
  entry->attributes = next.attributes;
  copy_name(next.name, entry->name);
  return true;
}

bool directory_search_failed(const DirectorySearch* search) {
  return search->failed;
}

void close_directory_search(DirectorySearch* search) {
  fake.log.push_back("close " + fake_utf8(search->directory));
  --fake.open_searches;
  delete search;
}

int rename_entry(const char16_t* old_path, const char16_t* new_path) {
  fake.log.push_back("rename " + fake_utf8(old_path) + " -> " + fake_utf8(new_path));
  int error = 0;
  if (should_fail(FakeOperation::rename, &error))
    return error;
  std::u16string old_directory, old_name, new_directory, new_name;
  split_path(old_path, &old_directory, &old_name);
  split_path(new_path, &new_directory, &new_name);
  FakeEntry* entry = find_entry(old_directory, old_name);
  if (entry == nullptr)
    return ENOENT;
  if (find_entry(new_directory, new_name) != nullptr)
    return EEXIST;
  if (old_directory != new_directory)
    return EXDEV;
  entry->name = new_name;
  if ((entry->attributes & attribute_directory) != 0)
    move_subtree(old_path, new_path);
  return 0;
}

bool is_valid_entry_name(const char16_t* name) {
  return name[0] != 0 && !is_dot_name(name) &&
         std::u16string_view(name).find(u'/') == std::u16string_view::npos;
}

bool names_are_bytes() {
  return fake.names_are_bytes;
}
