#include "readahead/read_ahead.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <queue>
#include <string>
#include <thread>

#include "console/paths.h"
#include "console/wide_text.h"

namespace {

void add_listed(Listing& listing, const DirectoryEntry& entry) {
  const std::size_t at = listing.names.size();
  const std::size_t length = std::size_t(text_length(entry.name));
  listing.names.insert(listing.names.end(), entry.name, entry.name + length + 1);
  listing.entries.push_back({at, entry.attributes});
}

std::size_t listing_bytes(const Listing& listing) {
  return listing.names.capacity() * sizeof(char16_t) +
         listing.entries.capacity() * sizeof(ListedEntry);
}

}  // namespace

namespace {

bool has_ascii_letter(const char16_t* name) {
  for (; *name != 0; ++name) {
    if ((*name >= u'a' && *name <= u'z') || (*name >= u'A' && *name <= u'Z'))
      return true;
  }
  return false;
}

// The first name with a letter to turn, as the plan of renames takes it.
void probe_case(DirectoryRead* read) {
  const Listing& listing = read->listing;
  const char16_t* probe = nullptr;
  for (std::size_t i = 0; i < listing.entries.size() && probe == nullptr; ++i) {
    if (!is_dot_name(listing.name(i)) && has_ascii_letter(listing.name(i)))
      probe = listing.name(i);
  }
  read->ignores_case = directory_handle_ignores_case(read->handle, probe);
  read->case_known = true;
}

}  // namespace

void read_directory(DirectoryHandle* parent, const char16_t* name, const char16_t* path,
                    DirectoryRead* read, bool probe) {
  *read = DirectoryRead{};
  read->handle = open_directory(parent, name, path);
  if (read->handle == nullptr)
    return;
  DirectoryEntry entry;
  DirectorySearch* search = open_handle_search(read->handle, &entry);
  if (search == nullptr)
    return;
  read->readable = true;
  read->identity_known = directory_identity(read->handle, &read->identity);
  do {
    add_listed(read->listing, entry);
  } while (next_directory_entry(search, &entry));
  read->listing.read_failed = directory_search_failed(search);
  close_directory_search(search);
  if (probe)
    probe_case(read);
}

void close_read(DirectoryRead* read) {
  close_directory(read->handle);
  read->handle = nullptr;
}

enum class PendingState { queued, reading, done };

struct PendingRead {
  PendingState state = PendingState::queued;
  // Whether the queue still holds it, and whether the walker let it go:
  // whoever sees it last frees it.
  bool queued_in_heap = true;
  bool dropped = false;
  DirectoryHandle* parent;
  std::u16string name;
  std::u16string path;
  int depth;
  std::size_t index;
  DirectoryRead read;
  std::size_t bytes = 0;
};

struct PendingCheck {
  const DirectoryHandle* directory;
  const DirectoryHandle* base;
  std::u16string path;
  bool done = false;
  bool at = false;
};

namespace {

// Deeper first, then by index: the order of the walk.
struct WalkOrder {
  bool operator()(const PendingRead* a, const PendingRead* b) const {
    if (a->depth != b->depth)
      return a->depth < b->depth;
    return a->index > b->index;
  }
};

}  // namespace

struct ReadAhead {
  std::mutex mutex;
  // Workers wait for work or room; the walker waits for a read to be done.
  std::condition_variable work;
  std::condition_variable done;
  std::priority_queue<PendingRead*, std::vector<PendingRead*>, WalkOrder> queue;
  // Checks that a rename waits for come before any read.
  std::deque<PendingCheck*> checks;
  // Reads in progress or done and not yet taken, and the bytes of the done
  // ones: what the pool holds ahead of the walk is bounded by both.
  int ahead = 0;
  std::size_t ahead_bytes = 0;
  int ahead_limit = 0;
  bool stopping = false;
  bool probe_case = false;
  std::vector<std::thread> threads;
};

namespace {

constexpr std::size_t ahead_bytes_limit = std::size_t(8) << 20;

// Frees a read that nothing refers to any more.
void free_if_unused(PendingRead* pending) {
  if (pending->dropped && !pending->queued_in_heap && pending->state != PendingState::reading) {
    close_read(&pending->read);
    delete pending;
  }
}

bool has_room(const ReadAhead& pool) {
  return pool.ahead < pool.ahead_limit && pool.ahead_bytes < ahead_bytes_limit;
}

// The next read to make, or nullptr; drops from the queue what the walker
// has taken or let go meanwhile.
PendingRead* next_queued(ReadAhead& pool) {
  while (!pool.queue.empty()) {
    PendingRead* pending = pool.queue.top();
    if (pending->state == PendingState::queued && !pending->dropped)
      return pending;
    pool.queue.pop();
    pending->queued_in_heap = false;
    free_if_unused(pending);
  }
  return nullptr;
}

// Answers the first check that a rename waits for.
void check(ReadAhead* pool, std::unique_lock<std::mutex>& lock) {
  PendingCheck* pending = pool->checks.front();
  pool->checks.pop_front();
  lock.unlock();
  const bool at = directory_is_at(pending->directory, pending->base, pending->path.c_str());
  lock.lock();
  pending->at = at;
  pending->done = true;
  pool->done.notify_all();
}

// A thread of the pool: checks first, then the reads in the walk's order
// while there is room. The walker never lets a read go while it is in
// progress (it waits for it), so a thread finishes every read it starts.
void work(ReadAhead* pool) {
  std::unique_lock<std::mutex> lock(pool->mutex);
  while (true) {
    PendingRead* pending = nullptr;
    pool->work.wait(lock, [&] {
      if (pool->stopping || !pool->checks.empty())
        return true;
      pending = has_room(*pool) ? next_queued(*pool) : nullptr;
      return pending != nullptr;
    });
    if (pool->stopping)
      return;
    if (!pool->checks.empty()) {
      check(pool, lock);
      continue;
    }
    pool->queue.pop();
    pending->queued_in_heap = false;
    pending->state = PendingState::reading;
    ++pool->ahead;
    lock.unlock();
    DirectoryRead read;
    read_directory(pending->parent, pending->name.c_str(), pending->path.c_str(), &read,
                   pool->probe_case);
    lock.lock();
    pending->bytes = listing_bytes(read.listing);
    pending->read = std::move(read);
    pending->state = PendingState::done;
    pool->ahead_bytes += pending->bytes;
    pool->done.notify_all();
  }
}

// A done read that the walker takes or lets go leaves the pool's room.
void leave_room(ReadAhead& pool, PendingRead* pending) {
  --pool.ahead;
  pool.ahead_bytes -= pending->bytes;
  pool.work.notify_one();
}

void wait_while_reading(ReadAhead& pool, std::unique_lock<std::mutex>& lock, PendingRead* pending) {
  pool.done.wait(lock, [&] { return pending->state != PendingState::reading; });
}

}  // namespace

ReadAhead* start_read_ahead(int threads, bool probe_case) {
  if (threads < 2)
    return nullptr;
  auto* pool = new ReadAhead;
  pool->probe_case = probe_case;
  pool->ahead_limit = 4 * threads;
  for (int i = 0; i < threads; ++i)
    pool->threads.emplace_back(work, pool);
  return pool;
}

void stop_read_ahead(ReadAhead* pool) {
  if (pool == nullptr)
    return;
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->stopping = true;
  }
  pool->work.notify_all();
  for (std::thread& thread : pool->threads)
    thread.join();
  while (!pool->queue.empty()) {
    PendingRead* pending = pool->queue.top();
    pool->queue.pop();
    pending->queued_in_heap = false;
    pending->dropped = true;
    free_if_unused(pending);
  }
  delete pool;
}

PendingRead* read_ahead(ReadAhead* pool, DirectoryHandle* parent, const char16_t* name,
                        const char16_t* path, int depth, std::size_t index) {
  if (pool == nullptr || parent == nullptr)
    return nullptr;
  auto* pending = new PendingRead;
  pending->parent = parent;
  pending->name = name;
  pending->path = path;
  pending->depth = depth;
  pending->index = index;
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->queue.push(pending);
  }
  pool->work.notify_one();
  return pending;
}

PendingRead* settle_before_rename(ReadAhead* pool, PendingRead* pending) {
  if (pending == nullptr)
    return nullptr;
  std::unique_lock<std::mutex> lock(pool->mutex);
  if (pending->state == PendingState::queued) {
    pending->dropped = true;
    free_if_unused(pending);
    return nullptr;
  }
  wait_while_reading(*pool, lock, pending);
  return pending;
}

void take_read(ReadAhead* pool, PendingRead* pending, DirectoryHandle* parent, const char16_t* name,
               const char16_t* path, DirectoryRead* read) {
  if (pending == nullptr) {
    read_directory(parent, name, path, read);
    return;
  }
  std::unique_lock<std::mutex> lock(pool->mutex);
  if (pending->state == PendingState::queued) {
    // Not started: the walker reads it itself rather than wait for a thread.
    pending->dropped = true;
    free_if_unused(pending);
    lock.unlock();
    read_directory(parent, name, path, read);
    return;
  }
  wait_while_reading(*pool, lock, pending);
  *read = std::move(pending->read);
  pending->read = DirectoryRead{};
  leave_room(*pool, pending);
  pending->dropped = true;
  free_if_unused(pending);
}

PendingCheck* check_ahead(ReadAhead* pool, const DirectoryHandle* directory,
                          const DirectoryHandle* base, const char16_t* path) {
  if (pool == nullptr)
    return nullptr;
  auto* pending = new PendingCheck{directory, base, path};
  {
    std::lock_guard<std::mutex> lock(pool->mutex);
    pool->checks.push_back(pending);
  }
  pool->work.notify_one();
  return pending;
}

bool check_result(ReadAhead* pool, PendingCheck* pending, const DirectoryHandle* directory,
                  const DirectoryHandle* base, const char16_t* path) {
  if (pending == nullptr)
    return directory_is_at(directory, base, path);
  std::unique_lock<std::mutex> lock(pool->mutex);
  pool->done.wait(lock, [&] { return pending->done; });
  const bool at = pending->at;
  delete pending;
  return at;
}

void drop_read(ReadAhead* pool, PendingRead* pending) {
  if (pending == nullptr)
    return;
  std::unique_lock<std::mutex> lock(pool->mutex);
  // A read in progress may be opening its directory through the parent.
  wait_while_reading(*pool, lock, pending);
  if (pending->state == PendingState::done)
    leave_room(*pool, pending);
  pending->dropped = true;
  free_if_unused(pending);
}

std::vector<const char16_t*> names_of_entries(const Listing& listing) {
  std::vector<const char16_t*> names;
  for (const ListedEntry& entry : listing.entries) {
    const char16_t* name = listing.names.data() + entry.name_at;
    if (!is_dot_name(name) && (entry.attributes & attribute_device) == 0)
      names.push_back(name);
  }
  return names;
}
