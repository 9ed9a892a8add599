#pragma once

#include <QString>
#include <QStringList>

#include "common/process.h"

namespace lx::test {

// One finished run of the built command-line program.
struct CliRun {
    int exit_code = -1;
    QStringList out_lines;  // standard output, split at line breaks
    QStringList err_lines;  // standard error, likewise
    QString err;            // standard error whole
};

// Runs lanxu-docconv-cli with args and waits for it (both streams are pipes, not terminals).
CliRun run_cli(const QStringList& args, const ProcessOptions& options = {});

}  // namespace lx::test
