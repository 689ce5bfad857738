// The run driver: the whole run from the argument vector to the exit status.
#pragma once

#include <cstdint>

#include "cli/command_line.h"
#include "run/settings.h"

int run(int argc, const char* const* argv);

// Derives columns and separator_width from console_width; 64-bit arithmetic
// keeps every width in range.
void derive_show_layout(Settings* run_settings);

void print_parameter_report(const ArgumentTexts& texts);
