#pragma once

#include "cli/cli_options.h"

namespace lx::cli {

// Exit statuses of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs `convert` or `ocr` as the window's start button would: expands the paths with the
// tab's extensions, takes the tab's default output folder unless --out is given, creates it,
// prints the two header lines, runs the batch on a worker thread and prints its messages here
// on the calling thread until its "done". Returns the exit status: 0 when no file failed, 1
// when one did (or the folder could not be made), 130 after an interrupt. Throws UsageError
// when the paths hold nothing to convert.
int run_batch(const CliOptions& options);

}  // namespace lx::cli
