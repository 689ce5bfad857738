// A read-only walk over the names of a directory and, when asked, of its
// subdirectories, for detect, which only looks. It holds one search at a
// time and enters no directory that it is already in.
#pragma once

struct NameVisitor {
  // Each entry but "." and "..", and devices, with the directory it is in.
  void (*visit)(const char16_t* directory, const char16_t* name, void* context);
  // Each directory's entries at once, as they are read, before any of them
  // is visited; may be nullptr.
  void (*visit_folder)(const char16_t* directory, const char16_t* const* names, int count,
                       void* context);
  void* context;
  bool recursive;
  // Whether directories that cannot be read, paths that do not fit and
  // directory loops are reported, as the fix walker reports them, and
  // counted in problem_count.
  bool report_problems;
};

// Returns the number of directories read.
int walk_names(const char16_t* directory, const NameVisitor& visitor);
