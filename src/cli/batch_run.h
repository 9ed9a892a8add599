#pragma once

#include "cli/cli_options.h"
#include "common/tool_paths.h"

namespace lx::cli {

// Exit statuses of the command line.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs `convert` or `ocr` as the window's start button would: expands the paths with the
// tab's extensions, takes the tab's default output folder unless --out is given, runs the
// batch job on the thread pool and prints its signals here on the calling thread until its
// `finished`. Returns the exit status: 0 when no file failed, 1
// when one did (or the folder could not be made), 130 after an interrupt. Throws UsageError
// when the paths hold nothing to convert.
int run_batch(const CliOptions& options, const ToolPaths& tools);

}  // namespace lx::cli
