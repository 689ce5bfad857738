// Test hooks of the Linux log files.
#pragma once

// The steps of moving the mapped room of a log file on to fresh room, and
// the middle of a copy, at which a test can stop the process.
enum class LogFileStep { start, reserved, mapped, half_filled, filled, moved, half_copied };

using LogFileStepHook = void (*)(LogFileStep step);

// Called at each step; nullptr for none.
void set_log_file_step_hook(LogFileStepHook hook);
