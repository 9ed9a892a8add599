// PDF to DOCX for bench/pdf_paragraphs.sh, timed in-process over a list of files:
//   new  the layout reader (column order, paragraphs, headings) and write_docx_paragraphs;
//   old  what the program did before: Poppler's blocks in its own order, one DOCX paragraph
//        per line (the former page walk, kept here only for the comparison).
// Writes OUT_DIR/{name}.docx for each input and prints the milliseconds of the best of RUNS.
#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/TextOutputDev.h>
#include <poppler/goo/GooString.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "common/errors.h"
#include "common/page_texts.h"
#include "formats/docx/docx.h"
#include "formats/pdf/pdf_text_pages.h"

namespace {

QString old_page_text(const TextOutputDev& dev) {
    QString out;
    for (const TextFlow* flow = dev.getFlows(); flow; flow = flow->getNext()) {
        for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext()) {
            for (const TextLine* line = block->getLines(); line; line = line->getNext()) {
                for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
                    out.append(QString::fromUcs4(
                        reinterpret_cast<const char32_t*>(word->getChar(0)), word->getLength()));
                    if (word->getSpaceAfter() && word->getNext()) out.append(QLatin1Char(' '));
                }
                out.append(QLatin1Char('\n'));
            }
        }
    }
    return out;
}

void convert_old(const QString& pdf, const QString& docx) {
    auto doc =
        std::make_unique<PDFDoc>(std::make_unique<GooString>(QFile::encodeName(pdf).constData()));
    if (!doc->isOk()) throw lx::Error(QStringLiteral("cannot open ") + pdf);
    TextOutputDev dev(nullptr, false, 0, false, false);
    QStringList pages;
    for (int number = 1; number <= doc->getNumPages(); ++number) {
        doc->displayPage(&dev, number, 72, 72, 0, true, false, false);
        pages.append(old_page_text(dev));
    }
    lx::write_docx_file(docx, lx::join_page_texts(pages));
}

void convert_new(const QString& pdf, const QString& docx) {
    lx::write_docx_paragraphs(docx, lx::read_pdf_pages_by_layout(pdf, nullptr).paragraphs());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: pdf_paragraphs_bench new|old RUNS OUT_DIR FILE.pdf...\n");
        return 2;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const int runs = std::max(1, std::atoi(argv[2]));
    const QDir out(QString::fromLocal8Bit(argv[3]));
    QStringList files;
    for (int i = 4; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
    const auto convert = mode == QLatin1String("old") ? convert_old : convert_new;
    GlobalParamsIniter params([](ErrorCategory, Goffset, const char*) {});
    qint64 best = -1;
    try {
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            for (const QString& pdf : files) {
                convert(pdf, out.filePath(QFileInfo(pdf).completeBaseName() + ".docx"));
            }
            const qint64 ms = timer.elapsed();
            if (best < 0 || ms < best) best = ms;
        }
    } catch (const lx::Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("%lld\n", static_cast<long long>(best));
    return 0;
}
