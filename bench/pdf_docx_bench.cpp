// PDF to DOCX through the page model, for bench/pdf_to_docx.sh:
//   docx OUT_DIR RUNS FILE...  writes OUT_DIR/{name}.docx for each file; prints the seconds per
//                              page of the best of RUNS over all files
//   txt RUNS FILE...           the text of each file as the TXT route reads it; prints the
//                              seconds of the best of RUNS
//   text FILE / layout FILE    the text of a file from the page model / Poppler's layout
//   dump FILE                  the document as read: "#" per heading level, *bold*, /italic/,
//                              [size], tables as tab-separated rows, the header and footer
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "common/errors.h"
#include "common/page_texts.h"
#include "formats/docx/docx.h"
#include "formats/pdf/pdf_page_model.h"
#include "formats/pdf/pdf_rich_document.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_pages.h"

namespace {

QString marked(const lx::RichParagraph& p) {
    QString out;
    for (const lx::TextRun& r : p.runs) {
        QString t = r.text;
        if (r.field == lx::RunField::Page) t = QStringLiteral("{PAGE}");
        if (r.field == lx::RunField::NumPages) t = QStringLiteral("{NUMPAGES}");
        if (r.style.bold) t = QLatin1Char('*') + t + QLatin1Char('*');
        if (r.style.italic) t = QLatin1Char('/') + t + QLatin1Char('/');
        if (r.style.underline) t = QLatin1Char('_') + t + QLatin1Char('_');
        if (r.style.size_pt > 0) t = QStringLiteral("[%1]").arg(r.style.size_pt) + t;
        out += t;
    }
    return QString(p.heading_level, QLatin1Char('#')) +
           (p.heading_level ? QStringLiteral(" ") : QString()) + out;
}

void dump(const QString& path) {
    const lx::PdfPageModels models = lx::read_pdf_page_models(path, nullptr);
    const lx::RichDocument doc = lx::rich_document_from_pages(models.pages);
    for (const lx::RichParagraph& p : doc.header)
        std::printf("HEADER: %s\n", qPrintable(marked(p)));
    for (const lx::RichParagraph& p : doc.footer)
        std::printf("FOOTER: %s\n", qPrintable(marked(p)));
    for (const lx::DocumentBlock& b : doc.body) {
        if (const auto* p = std::get_if<lx::RichParagraph>(&b)) {
            std::printf("%s%s\n", p->first_line_indent_pt > 0 ? "  " : "", qPrintable(marked(*p)));
        } else if (const auto* t = std::get_if<lx::RichTable>(&b)) {
            std::printf("TABLE %lld rows\n", static_cast<long long>(t->rows.size()));
            for (const lx::TableRow& row : t->rows) {
                QStringList cells;
                for (const lx::TableCell& c : row.cells) {
                    QStringList paras;
                    for (const lx::RichParagraph& p : c.paragraphs) paras.append(marked(p));
                    cells.append(QStringLiteral("%1%2%3").arg(
                        c.col_span > 1 ? QStringLiteral("<%1>").arg(c.col_span) : QString(),
                        c.vmerge == lx::VMerge::Continue ? QStringLiteral("^") : QString(),
                        paras.join(QLatin1Char('|'))));
                }
                std::printf("  %s\n", qPrintable(cells.join(QLatin1Char('\t'))));
            }
        } else if (const auto* pic = std::get_if<lx::Picture>(&b)) {
            std::printf("PICTURE %s %lld bytes %.0fx%.0f pt\n",
                        pic->format == lx::PictureFormat::Jpeg ? "jpeg" : "png",
                        static_cast<long long>(pic->bytes.size()), pic->width_pt, pic->height_pt);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i) a.append(QString::fromLocal8Bit(argv[i]));
        return a;
    }();
    try {
        if (args.size() == 2 && args[0] == QLatin1String("text")) {
            const lx::PdfPageModels m = lx::read_pdf_page_models(args[1], nullptr, false);
            QStringList pages;
            for (const lx::PdfPageModel& p : m.pages) pages.append(lx::page_model_text(p));
            std::fputs(lx::join_page_texts(pages).toUtf8().constData(), stdout);
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("layout")) {
            std::fputs(lx::read_pdf_pages_by_layout(args[1], nullptr).joined().toUtf8().constData(),
                       stdout);
            return 0;
        }
        if (args.size() == 2 && args[0] == QLatin1String("dump")) {
            dump(args[1]);
            return 0;
        }
        if (args.size() >= 3 && args[0] == QLatin1String("txt")) {
            const int runs = args[1].toInt();
            qint64 best = -1;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer timer;
                timer.start();
                for (const QString& f : args.mid(2)) {
                    (void)lx::read_pdf_pages_by_model(f, nullptr).joined();
                }
                const qint64 ms = timer.elapsed();
                if (best < 0 || ms < best) best = ms;
            }
            std::printf("%.3f\n", double(best) / 1000);
            return 0;
        }
        if (args.size() >= 4 && args[0] == QLatin1String("docx")) {
            const QString out = args[1];
            const int runs = args[2].toInt();
            qint64 best = -1;
            int pages = 0;
            for (int r = 0; r < runs; ++r) {
                pages = 0;
                QElapsedTimer timer;
                timer.start();
                for (const QString& f : args.mid(3)) {
                    const lx::PdfPageModels m = lx::read_pdf_page_models(f, nullptr);
                    pages += m.page_count;
                    lx::write_docx_document(QDir(out).filePath(QFileInfo(f).completeBaseName() +
                                                               QStringLiteral(".docx")),
                                            lx::rich_document_from_pages(m.pages));
                }
                const qint64 ms = timer.elapsed();
                if (best < 0 || ms < best) best = ms;
            }
            std::printf("%.4f\n", double(best) / 1000 / std::max(1, pages));
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(
        stderr, "usage: pdf_docx_bench docx OUT_DIR RUNS FILE... | txt RUNS FILE... | dump FILE\n");
    return 2;
}
