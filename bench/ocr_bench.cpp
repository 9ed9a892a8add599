// Reads one PDF by OCR through one of the two page paths and prints the time it took and the
// text's length, for bench/ocr.sh.
//   lx_bench_ocr mupdf|poppler PDF [LANG] [DPI]
// Tesseract, its language data and Poppler come from TESSERACT_CMD, TESSDATA_PREFIX and
// POPLER_BIN, else from the search path and /usr/bin.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <cstdio>

#include "common/errors.h"
#include "ocr/pdf_page_ocr.h"

namespace {

std::optional<QString> from_env(const char* name) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || (args[1] != "mupdf" && args[1] != "poppler")) {
        std::fprintf(stderr, "usage: lx_bench_ocr mupdf|poppler PDF [LANG] [DPI]\n");
        return 2;
    }
    lx::ToolPaths tools;
    tools.tesseract = from_env("TESSERACT_CMD");
    if (!tools.tesseract) {
        const QString found = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
        if (!found.isEmpty()) tools.tesseract = found;
    }
    tools.tessdata = from_env("TESSDATA_PREFIX");
    tools.poppler_bin = from_env("POPLER_BIN").value_or(QStringLiteral("/usr/bin"));
    const QString lang = args.size() > 3 ? args[3] : QStringLiteral("chi_sim+eng");
    const std::optional<int> dpi =
        args.size() > 4 ? std::optional<int>(args[4].toInt()) : std::nullopt;

    QElapsedTimer timer;
    timer.start();
    try {
        const lx::OcrRun run{.tools = tools};
        const QString text =
            (args[1] == "mupdf" ? lx::ocr_pdf_pages_by_mupdf(run, args[2], lang, dpi)
                                : lx::ocr_pdf_pages_by_poppler(run, args[2], lang, dpi))
                .joined();
        std::printf("%.3f %lld\n", timer.elapsed() / 1000.0, static_cast<long long>(text.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", lx::error_text(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
