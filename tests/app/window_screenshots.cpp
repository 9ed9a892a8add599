// Makes the README's screenshots from inside the program: both tabs idle with a few files on
// their lists, at 860 × 830 and for each target format, the document tab in the middle of a real
// batch (a scanned PDF under OCR) and the same tab when the batch is done. Runs on Qt's offscreen
// platform unless QT_QPA_PLATFORM says otherwise, so it needs no display, no window manager and no
// mouse.
//   window_screenshots OUT_DIR
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

#include "app/document_tab.h"
#include "app/image_tab.h"
#include "app/main_window.h"
#include "app/progress_panel.h"
#include "app/qt_translation.h"
#include "app/start_stop_row.h"
#include "app/task_list_panel.h"
#include "ocr/tool_discovery.h"

namespace {

struct Sample {
    const char* fixture;  // under tests/data
    const char* name;     // as the user sees it
};

// The list order is the batch order: the scan in the middle, so the busy screenshot shows the
// bar part-way with a file done before it.
constexpr Sample kDocuments[] = {
    {"docx/rich.docx", "年度总结.docx"},
    {"ocr/scan5.pdf", "扫描合同.pdf"},
    {"text/simplified.utf8.txt", "会议纪要.txt"},
};
constexpr Sample kImages[] = {
    {"ocr/zh_en.png", "发票照片.png"},
    {"ocr/format.jpg", "名片.jpg"},
    {"ocr/pages3.tif", "传真.tif"},
};

bool fail(const QString& text) {
    std::fprintf(stderr, "window_screenshots: %s\n", qUtf8Printable(text));
    return false;
}

bool copy_samples(const QString& dir, const auto& samples, QStringList& paths) {
    if (!QDir().mkpath(dir)) return fail(QStringLiteral("cannot make %1").arg(dir));
    for (const Sample& s : samples) {
        const QString from = QStringLiteral(LX_TEST_DATA_DIR "/") + QLatin1String(s.fixture);
        const QString to = dir + u'/' + QString::fromUtf8(s.name);
        if (!QFile::copy(from, to)) return fail(QStringLiteral("cannot copy %1").arg(from));
        paths.append(to);
    }
    return true;
}

// Runs the event loop until done() holds; false after timeout_ms.
bool wait_for(const std::function<bool()>& done, int timeout_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

bool save(lx::MainWindow& window, const QString& file) {
    QApplication::processEvents();
    if (!window.grab().save(file, "PNG")) return fail(QStringLiteral("cannot write %1").arg(file));
    std::printf("%s\n", qUtf8Printable(file));
    return true;
}

bool make_screenshots(const QString& out) {
    const lx::ToolPaths tools = lx::discover_tools();
    if (!tools.tesseract || !tools.tessdata) {
        return fail(
            QStringLiteral("Tesseract and its language data are needed for the busy "
                           "screenshot (bash scripts/install-deps.sh)"));
    }
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/示例-XXXXXX"));
    if (!work.isValid()) return fail(QStringLiteral("no temporary folder"));
    QStringList documents;
    QStringList images;
    if (!copy_samples(work.filePath(QStringLiteral("文档")), kDocuments, documents) ||
        !copy_samples(work.filePath(QStringLiteral("图片")), kImages, images)) {
        return false;
    }

    lx::MainWindow window(tools);
    // Boxes and the output folder would wait for a person; the screenshots show the window.
    window.set_box_function([](QMessageBox::Icon, const QString&, const QString&) {});
    window.set_folder_opener([](const QString&) { return std::optional<QString>(); });
    window.show();
    window.add_paths(documents);
    window.image_tab()->task_list()->add_paths(images);

    // Each tab at the size the window opens at, once for each target format: the options
    // must all show whole and stay where they are.
    lx::DocumentTab* doc = window.document_tab();
    lx::ImageTab* image = window.image_tab();
    window.resize(860, 830);
    if (window.size() != QSize(860, 830)) {
        return fail(QStringLiteral("the window does not open at 860 × 830"));
    }
    window.tabs()->setCurrentWidget(image);
    const char* const image_shots[] = {"/image-tab.png", "/image-tab-pdf.png"};
    for (int i = 1; i >= 0; --i) {
        image->output_menu()->setCurrentIndex(i);
        if (!save(window, out + QLatin1String(image_shots[i]))) return false;
    }
    window.tabs()->setCurrentWidget(doc);
    const char* const doc_shots[] = {"/document-tab.png", "/document-tab-docx.png",
                                     "/document-tab-pdf.png"};
    for (int i = 2; i >= 0; --i) {
        // As a click chooses it: the default output folder follows.
        doc->format_menu()->setCurrentIndex(i);
        Q_EMIT doc->format_menu()->activated(i);
        if (!save(window, out + QLatin1String(doc_shots[i]))) return false;
    }

    // A real batch, started as a click starts it; grabbed while Tesseract reads the scan's
    // middle pages.
    doc->start_stop()->start_button()->click();
    const auto status = [doc] { return doc->progress()->status(); };
    // Any page of the scan but its last: the pages are read in parallel, so a single one may
    // pass between two looks.
    const auto in_scan = [&] {
        return status().startsWith(QStringLiteral("处理 2/3")) &&
               status().contains(QStringLiteral("OCR 第 ")) &&
               !status().contains(QStringLiteral("第 5/5 页"));
    };
    const bool mid_scan = wait_for(in_scan, 300'000);
    if (!mid_scan) return fail(QStringLiteral("the batch never reached the scan: ") + status());
    if (!doc->start_stop()->stop_button()->isEnabled() ||
        doc->start_stop()->start_button()->isEnabled()) {
        return fail(QStringLiteral("the window does not look busy while the batch runs"));
    }
    if (!save(window, out + QStringLiteral("/document-busy.png"))) return false;

    if (!wait_for([&] { return !window.batch_running(); }, 600'000)) {
        return fail(QStringLiteral("the batch did not end: ") + status());
    }
    if (!save(window, out + QStringLiteral("/batch-done.png"))) return false;

    // The scan again, stopped while one of its pages is being read: what the window says of a
    // file cut short.
    doc->start_stop()->start_button()->click();
    if (!wait_for(in_scan, 300'000)) {
        return fail(QStringLiteral("the second batch never reached the scan: ") + status());
    }
    doc->start_stop()->stop_button()->click();
    if (!wait_for([&] { return !window.batch_running(); }, 60'000)) {
        return fail(QStringLiteral("the stop did not end the batch: ") + status());
    }
    return save(window, out + QStringLiteral("/batch-stopped.png"));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    QApplication qt(qt_argc, qt_argv);
    lx::install_qt_translation(qt);
    lx::set_program_dir(QCoreApplication::applicationDirPath());
    const QString out = QDir(QFile::decodeName(argv[1])).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "window_screenshots: cannot make %s\n", argv[1]);
        return 1;
    }
    return make_screenshots(out) ? 0 : 1;
}
