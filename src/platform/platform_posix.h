// Test hooks of the Linux platform layer.
#pragma once

// Which way rename_entry takes; the fallbacks are taken on their own where a
// file system refuses RENAME_NOREPLACE, and tests can force them.
enum class RenameWay { no_replace_flag, link_or_reservation, reservation };

void force_rename_way(RenameWay way);

// How many directories open_directory_search was asked to open so far.
long directory_search_opens();
