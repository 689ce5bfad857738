// A read-only walk over the names of a directory and, when asked, of its
// subdirectories, one open search per level, for the commands that only
// look.
#pragma once

struct NameVisitor {
  // Each entry but "." and "..", and devices, with the directory it is in.
  void (*visit)(const char16_t* directory, const char16_t* name, void* context);
  void* context;
  bool recursive;
  // Whether directories that cannot be read and paths that do not fit are
  // reported, as the walkers report them.
  bool report_problems;
};

// Returns the number of directories read.
int walk_names(const char16_t* directory, const NameVisitor& visitor);
