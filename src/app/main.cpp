#include <QApplication>
#include <QFile>
#include <cstdio>

#include "app/main_window.h"
#include "app/qt_translation.h"
#include "app/shutdown.h"
#include "common/scratch_dir.h"
#include "common/startup_values.h"
#include "formats/office/word_automation.h"
#include "ocr/tool_discovery.h"

namespace {

bool display_available() {
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
           qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (!display_available()) {
        std::fprintf(stderr,
                     "lanxu-docconv: no display found; run it on a desktop, or without one as: "
                     "xvfb-run -a %s\n",
                     argv[0]);
        return 1;
    }
    // Qt sees only the program name, so its own options (-reverse, -style, -platform ...) change
    // nothing; every argument is a file or folder for the list. The platform plugin still reads
    // its environment.
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication qt(qt_argc, qt_argv);
    lx::install_qt_translation(qt);
    lx::set_program_dir(QCoreApplication::applicationDirPath());

    // Start-up order: drop support, Word automation, Tesseract, its language data, Poppler.
    lx::DND_AVAILABLE = true;  // Qt's file drops are built in
    lx::COM_AVAILABLE = lx::probe_com_available();
    lx::ToolPaths tools = lx::discover_tools();
    lx::remove_stale_scratch_dirs();

    lx::MainWindow window(tools);
    window.setAcceptDrops(lx::DND_AVAILABLE);
    // Files handed over by the desktop ("Open with", the menu entry's %F) go onto the list.
    QStringList files;
    for (int i = 1; i < argc; ++i) files.append(QFile::decodeName(argv[i]));
    if (!files.isEmpty()) window.add_paths(files);
    window.show();
    const int code = qt.exec();
    lx::quit_now(code, [&window] { window.stop_batch(); });
}
