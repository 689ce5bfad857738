// The detect command: tries every recoding kind on every name of a directory
// (and of its subdirectories with recursive set) and reports which kinds
// repair names, the names that look broken but that no kind repairs, and the
// decomposed names. It changes nothing.
#pragma once

#include <string>

#include "platform/platform.h"

// Walks the directory and prints the report, in which the commands it
// suggests name the directory as it is given here.
void detect_directory(const char16_t* directory);

// The path as one word of the shell that a suggested command is pasted
// into: in single quotes, in which neither shell expands anything. A POSIX
// shell takes a quote within as '\'', PowerShell as two of it, for each of
// the four characters that it takes for a single quote (' and U+2018 to
// U+201B). A path that begins with "-" gets "./" before it, so that it is
// not read as a switch.
std::u16string quote_for_shell(const char16_t* path, PastingShell shell);
