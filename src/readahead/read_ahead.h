// Reading directories, and reading them ahead of a walk on threads of their
// own. A walk reads each directory that it enters once into a listing. Where
// a call costs a round trip (a network share, a FUSE file system), the
// walker would wait for each; so when it enters a directory it asks a small
// pool of threads to read the subdirectories that it will enter next, and
// takes each listing when it gets there, in its own order. Only the reading
// moves to the pool: what the walker prints, renames and counts stays in its
// thread and in its order. A listing read ahead belongs to the directory
// through its handle, opened through the handle of its parent, so a rename of
// a directory above it changes nothing of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

// The pool's size when the command line does not set it, on a network or
// FUSE file system: enough round trips at once to hide most of a share's
// latency. On a local disk a directory is read in microseconds, and handing
// it between threads costs more than it saves, so the default reads none
// ahead there.
inline constexpr int default_read_ahead_threads = 8;

struct ListedEntry {
  std::size_t name_at;
  std::uint32_t attributes;
};

// A directory's entries in the order of its search, every name terminated
// in one buffer.
struct Listing {
  std::vector<char16_t> names;
  std::vector<ListedEntry> entries;
  bool read_failed = false;

  const char16_t* name(std::size_t index) const { return names.data() + entries[index].name_at; }
};

// The listing's names but "." and ".." and devices: those that a walk can
// rename, which the recoding weighs together.
std::vector<const char16_t*> names_of_entries(const Listing& listing);

// What reading one directory gave.
struct DirectoryRead {
  // Open when the directory could be opened; the walker renames through it.
  DirectoryHandle* handle = nullptr;
  // Whether its search could be started; when not, it cannot be read.
  bool readable = false;
  // Known only when it is readable.
  bool identity_known = false;
  DirectoryIdentity identity{0, 0};
  Listing listing;
  // Whether the directory ignores the case of names, asked through its
  // first name with an ASCII letter where the read was to ask.
  bool case_known = false;
  bool ignores_case = false;
};

// Opens the directory (through the open parent when there is one) and reads
// every entry of it into read; with probe_case, also asks whether it ignores
// the case of names (directory_handle_ignores_case), as a dry run's plan of
// renames does.
void read_directory(DirectoryHandle* parent, const char16_t* name, const char16_t* path,
                    DirectoryRead* read, bool probe_case = false);

struct ReadAhead;
struct PendingRead;

// Starts a pool of threads that read ahead, asking each directory read
// whether it ignores case where probe_case says; nullptr when threads is
// below 2, where every directory is read when it is taken.
ReadAhead* start_read_ahead(int threads, bool probe_case = false);

// Waits for the threads and frees what is left.
void stop_read_ahead(ReadAhead* pool);

// Asks the pool to read the subdirectory name of the open parent, at path,
// ahead of the walk. The walk takes deeper directories first, and at one
// depth entries by their index, which is the order the pool reads them in.
// The parent must stay open until the read is taken or dropped.
PendingRead* read_ahead(ReadAhead* pool, DirectoryHandle* parent, const char16_t* name,
                        const char16_t* path, int depth, std::size_t index);

// Before the walker renames the entry that a read ahead is for: a read that
// has not started is dropped (nullptr is returned, and the directory is read
// when the walk enters it), one in progress is waited for, since it opened
// the directory under its present name.
PendingRead* settle_before_rename(ReadAhead* pool, PendingRead* pending);

// The listing of the directory, now at path under name: waits for the read
// when it is in progress, makes it now when it has not started. The
// pending read is gone afterwards.
void take_read(ReadAhead* pool, PendingRead* pending, DirectoryHandle* parent, const char16_t* name,
               const char16_t* path, DirectoryRead* read);

struct PendingCheck;

// Asks the pool whether the path from the base still leads to the open
// directory (directory_is_at), so that a rename can hold its new name
// meanwhile; nullptr without a pool.
PendingCheck* check_ahead(ReadAhead* pool, const DirectoryHandle* directory,
                          const DirectoryHandle* base, const char16_t* path);

// The answer of the check, waited for; without one, the check is made now.
// The check is gone afterwards.
bool check_result(ReadAhead* pool, PendingCheck* pending, const DirectoryHandle* directory,
                  const DirectoryHandle* base, const char16_t* path);

// Lets a read ahead go that the walk will not take; the parent can be closed
// afterwards.
void drop_read(ReadAhead* pool, PendingRead* pending);

// Closes the handle of a read, if it has one.
void close_read(DirectoryRead* read);
