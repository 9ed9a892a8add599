// Runs one PDF text extractor on one file and prints the text, so that bench/pdf_text.sh can
// time it as a process beside pdftotext and mutool.
#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "common/errors.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_pages.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pdf_text_bench layout|mupdf FILE.pdf\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    try {
        QString text;
        if (mode == QLatin1String("layout")) {
            text = lx::read_pdf_pages_by_layout(path, nullptr).joined();
        } else if (mode == QLatin1String("mupdf")) {
            text = lx::extract_pdf_text_by_mupdf(path);
        } else {
            std::fprintf(stderr, "unknown extractor: %s\n", argv[1]);
            return 2;
        }
        const QByteArray utf8 = text.toUtf8();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
    } catch (const lx::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
