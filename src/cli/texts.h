// The help text, the version banner and the lists of --list.
#pragma once

#include <cstdio>

int print_usage();
// The help text, then the commands and switches that it does not name.
int print_full_usage();
int print_version();
// The switches of each command, the recoding kinds, the code pages that
// they name and the built-in maps.
int print_lists();

// The code pages of the recoding kinds, as kinds spell them, in lines of at
// most 79 columns that each begin with a space.
void print_code_page_list(std::FILE* stream);
