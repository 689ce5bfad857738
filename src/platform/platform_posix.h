// Test hooks of the Linux platform layer.
#pragma once

// Which way rename_entry takes; the fallbacks are taken on their own where a
// file system refuses RENAME_NOREPLACE, and tests can force them.
enum class RenameWay { no_replace_flag, link_or_reservation, reservation };

void force_rename_way(RenameWay way);

// Called by the fallbacks once they hold the new name (the link, or the
// reservation) and before they give up the old one, with both paths, so that
// a test can change the file system in that window; nullptr for none.
using RenameWindowHook = void (*)(const char* old_path, const char* new_path);

void set_rename_window_hook(RenameWindowHook hook);

// lasting_entry_identity of the entry name of the open directory, for the
// two files of the Linux layer that need it.
struct EntryIdentity;
bool lasting_identity_at(int directory, const char* name, EntryIdentity* identity);

// How many directories open_directory_search was asked to open so far.
long directory_search_opens();

// Makes log files written with one write() per append, as on a file system
// that cannot reserve room or map a file, instead of through a mapping.
void force_log_file_writes(bool writes);
