// Times adding a folder to the document list in the real window (offscreen): the expansion,
// the list box refill and the default-folder refresh, as one click of "添加文件夹" does.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "app/document_tab.h"
#include "app/main_window.h"
#include "app/task_list_panel.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    lx::MainWindow window(lx::ToolPaths{});
    window.show();
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    window.add_paths({QString::fromLocal8Bit(argv[1])});
    QApplication::processEvents();  // the list box repaints
    std::printf("%lld %lld\n", static_cast<long long>(t.elapsed()),
                static_cast<long long>(window.document_tab()->task_list()->paths().size()));
    return 0;
}
