#pragma once

#include <QStringList>

namespace lx::cli {

// The whole command line after the program name: reads it, makes the start-up look-ups the
// window makes (without a window), runs the command and returns the exit status. Usage errors
// are reported on standard error with the usage; they give status 2.
int run_cli(const QStringList& args);

}  // namespace lx::cli
