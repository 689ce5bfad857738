// The detect command: tries every recoding kind on every name of a directory
// (and of its subdirectories with recursive set) and reports which kinds
// repair names, the names that look broken but that no kind repairs, and the
// decomposed names. It changes nothing.
#pragma once

// Walks the directory and prints the report, in which the commands it
// suggests name the directory as it is given here.
void detect_directory(const char16_t* directory);
