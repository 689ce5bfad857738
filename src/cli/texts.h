// The help text and the version banner.
#pragma once

int print_usage();
int print_version();
