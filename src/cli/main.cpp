// lanxu-docconv-cli: the window's batches from a command line, on the same core.
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

#include "cli/cli_app.h"
#include "cli/interrupt_watcher.h"
#include "cli/utf8_console.h"
#include "common/scratch_dir.h"

namespace {

// Qt's own warnings (a missing runtime folder on a server, font notes) would mix with the
// progress on standard error; only its serious messages are let through.
void quiet_qt_messages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    lx::cli::block_interrupt_signals();  // before Qt or a batch starts any thread
    const lx::cli::Utf8Console console;
    qInstallMessageHandler(quiet_qt_messages);
    // The PDF writer that embeds fonts needs a GUI application, but no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The arguments are taken before Qt sees them: QGuiApplication would remove its own options
    // ("-reverse", "-platform" ...) from anywhere in the list, also after "--", where they are
    // file names.
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QFile::decodeName(argv[i]);
    int qt_argc = 1;
    QGuiApplication qt(qt_argc, argv);
    lx::remove_stale_scratch_dirs();  // left by runs that were killed
    return lx::cli::run_cli(args);
}
