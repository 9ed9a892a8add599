#include "cli/cli_app.h"

#include <QCoreApplication>
#include <cstdio>

#include "cli/batch_run.h"
#include "cli/cli_options.h"
#include "cli/report_summary.h"
#include "cli/tools_report.h"
#include "common/errors.h"
#include "common/startup_values.h"
#include "formats/office/word_automation.h"
#include "ocr/tool_discovery.h"

namespace lx::cli {

namespace {

void print(std::FILE* f, const QString& text) {
    std::fputs(text.toUtf8().constData(), f);
    std::fflush(f);
}

// The window's start-up order, less the drop probe: Word automation, Tesseract, its language
// data, Poppler.
ToolPaths startup_lookups() {
    set_program_dir(QCoreApplication::applicationDirPath());
    DND_AVAILABLE = false;
    COM_AVAILABLE = probe_com_available();
    return discover_tools();
}

int run_command(const CliOptions& o) {
    switch (o.command) {
        case Command::Help:
            print(stdout, usage_text());
            return kExitOk;
        case Command::Version:
            print(stdout, QStringLiteral("lanxu-docconv-cli %1\n").arg(QStringLiteral(LX_VERSION)));
            return kExitOk;
        case Command::Tools:
            print(stdout,
                  tools_report(startup_lookups()).join(QLatin1Char('\n')) + QLatin1Char('\n'));
            return kExitOk;
        case Command::Convert:
        case Command::Ocr:
            return run_batch(o, startup_lookups());
        case Command::Summary: {
            const ReportCounts counts = merge_reports(o.paths);
            for (const QString& warning : counts.warnings) {
                print(stderr, QStringLiteral("lanxu-docconv-cli: %1\n").arg(warning));
            }
            print(stdout, counts_line(counts) + QLatin1Char('\n'));
            return counts.failed > 0 ? kExitFailed : kExitOk;
        }
    }
    return kExitUsage;
}

}  // namespace

int run_cli(const QStringList& args) {
    try {
        return run_command(parse_cli_options(args));
    } catch (const UsageError& e) {
        // One line for what was wrong; the whole help only when asked for.
        print(stderr, QStringLiteral("lanxu-docconv-cli: %1\n详见 --help\n").arg(e.message()));
        return kExitUsage;
    } catch (const std::exception& e) {
        print(stderr, QStringLiteral("lanxu-docconv-cli: %1\n").arg(error_text(e)));
        return kExitFailed;
    }
}

}  // namespace lx::cli
