#include "engine/routes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <algorithm>
#include <optional>
#include <utility>

#include "common/errors.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "engine/new_output.h"
#include "engine/output_names.h"
#include "formats/doc_conversion.h"
#include "formats/docx.h"
#include "formats/pdf_page_images.h"
#include "formats/pdf_text.h"
#include "formats/pdf_text_layers.h"
#include "formats/pdf_text_pages.h"
#include "formats/pdf_writer.h"
#include "formats/text_file.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

namespace {

// The DOCX that Word or LibreOffice made from a DOC, removed (file, then its folder) when the
// route ends.
class TemporaryDocx {
public:
    TemporaryDocx(const QString& doc_path, const std::optional<QString>& soffice)
        : path_(convert_doc_to_docx(doc_path, soffice)) {}
    ~TemporaryDocx() {
        if (!QFile::remove(path_)) return;
        QDir().rmdir(QFileInfo(path_).absolutePath());
    }
    TemporaryDocx(const TemporaryDocx&) = delete;
    TemporaryDocx& operator=(const TemporaryDocx&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

// A file's name as a log line shows it: control characters escaped.
QString shown_name(const QString& path) {
    return escape_controls(file_name_of(path));
}

QString ok_line(const QString& src, const QString& out, const QString& suffix = QString()) {
    return QStringLiteral("[OK] %1 -> %2%3").arg(shown_name(src), shown_name(out), suffix);
}

void extract_pictures(const RouteContext& ctx, const QString& src, const QString& docx,
                      const QString& out_dir, const QString& base) {
    try {
        // A folder of that name made by anyone else is left alone: the next number is taken.
        const QString folder = create_new_folder(out_dir, base + QStringLiteral("_images"));
        const int count = extract_docx_images(docx, folder, ctx.stop_evt);
        if (count == 0) QDir().rmdir(folder);  // the empty folder this run made
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[INFO] %1 提取图片 %2 张 -> %3")
                    .arg(shown_name(src), QString::number(count), escape_controls(folder)));
    } catch (const std::exception& e) {
        ctx.log(QStringLiteral("[WARN] 提取图片失败：%1").arg(escape_controls(error_text(e))));
    }
}

// Word's own file, with its bytes and its modification time, saved as a new output.
QString copy_with_time(const QString& from, const QString& out_dir, const QString& base) {
    return save_new_output(out_dir, base, QStringLiteral("docx"), [&](const QString& temp) {
        QFile source(from);
        QFile target(temp);
        if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) {
            const QString why = source.isOpen() ? target.errorString() : source.errorString();
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) break;
            if (target.write(chunk) != chunk.size()) break;
        }
        target.flush();
        if (source.error() != QFileDevice::NoError || target.error() != QFileDevice::NoError) {
            const QString why = source.error() != QFileDevice::NoError ? source.errorString()
                                                                       : target.errorString();
            throw Error(
                QStringLiteral("无法复制 %1 到 %2：%3")
                    .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(temp), why));
        }
        target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime);
    });
}

// Text saved as a new output of the given format.
QString save_text_as(const QString& ext_no_dot, const QString& out_dir, const QString& base,
                     const QString& text) {
    return save_new_output(out_dir, base, ext_no_dot, [&](const QString& temp) {
        if (ext_no_dot == QLatin1String("txt")) {
            write_text_file(temp, text);
        } else if (ext_no_dot == QLatin1String("docx")) {
            write_docx_file(temp, text);
        } else {
            write_pdf_from_text(temp, text);
        }
    });
}

// A text source in whatever common encoding it is in; one that none fits is read as UTF-8 and
// the log says so.
QString read_text(const RouteContext& ctx, const QString& src) {
    bool recognised = true;
    QString text = read_text_source(src, &recognised);
    if (!recognised) {
        ctx.log(QStringLiteral("[WARN] %1 编码无法识别，已按 UTF-8 读取").arg(shown_name(src)));
    }
    return text;
}

// The layout reader first; the MuPDF reader when it fails, or when its page tree is damaged
// (MuPDF rebuilds a damaged tree and may reach more pages), keeping whichever read more; on a
// tie MuPDF's, whose page numbers follow the tree as written.
PageTexts extract_pdf_pages(const RouteContext& ctx, const QString& src) {
    std::optional<PageTexts> layout;
    try {
        layout = read_pdf_pages_by_layout(src, ctx.stop_evt);
        if (!layout->tree_damaged || layout->stopped) return *layout;
    } catch (const std::exception&) {
    }
    try {
        PageTexts mupdf = read_pdf_pages_by_mupdf(src, ctx.stop_evt);
        if (!layout) return mupdf;
        const auto score = [](const PageTexts& p) {
            return std::pair(p.readable(), -static_cast<int>(p.unreadable().size()));
        };
        return score(mupdf) >= score(*layout) ? mupdf : *layout;
    } catch (const std::exception&) {
        return layout.value_or(PageTexts{});
    }
}

void log_unreadable_pages(const RouteContext& ctx, const QString& name, const PageTexts& pages) {
    for (const PageText& page : pages.unreadable()) {
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[WARN] %1 第 %2 页无法读取：%3")
                    .arg(name, QString::number(page.number), escape_controls(page.problem)));
    }
}

OcrRun ocr_run(const RouteContext& ctx) {
    OcrRun run(ctx.tools);
    run.jobs = ctx.ocr_jobs;
    run.on_page = ctx.on_ocr_page;
    return run;
}

// OCR of a PDF's pages (all, or `only`): MuPDF renders them, Poppler when MuPDF fails.
PageTexts ocr_pages(const OcrRun& run, const RouteContext& ctx, const QString& src,
                    const QString& lang, int dpi, const QList<int>& only = {}) {
    try {
        return ocr_pdf_pages_by_mupdf(run, src, lang, dpi, ctx.stop_evt, only);
    } catch (const std::exception&) {
        return ocr_pdf_pages_by_poppler(run, src, lang, dpi, ctx.stop_evt, only);
    }
}

// The pages read without a problem whose text is blank and that paint an image: scanned
// pages. Empty when MuPDF cannot open the file, as there is nothing to render them with.
QList<int> scanned_pages(const QString& src, const PageTexts& pages) {
    QList<int> blank;
    for (const PageText& page : pages.pages) {
        if (page.problem.isEmpty() && is_blank(page.text)) blank.append(page.number);
    }
    try {
        return pages_painting_images(src, blank);
    } catch (const std::exception&) {
        return {};
    }
}

// In a PDF with a text layer, a page whose text is blank and that paints an image is a
// scanned page: it goes through OCR (the renderer, language and resolution of the whole-file
// OCR) and its text takes that page's place. A page with neither stays empty.
void ocr_blank_image_pages(const RouteContext& ctx, const QString& src, const QString& lang,
                           int dpi, PageTexts& pages) {
    const QList<int> scanned = scanned_pages(src, pages);
    if (scanned.isEmpty()) return;

    PageTexts ocr;
    try {
        ocr = ocr_pages(ocr_run(ctx), ctx, src, lang, dpi, scanned);
    } catch (const std::exception& e) {
        // Tesseract failed on every one of them: those pages are unreadable, the text stays.
        for (PageText& page : pages.pages) {
            if (scanned.contains(page.number)) page.problem = error_text(e);
        }
        return;
    }
    int read = 0;
    for (const PageText& done : ocr.pages) {
        for (PageText& page : pages.pages) {
            if (page.number != done.number) continue;
            page = done;
            if (done.problem.isEmpty()) ++read;
        }
    }
    if (ocr.stopped) {
        // Pages after the first one OCR did not reach are not done.
        const int reached = static_cast<int>(ocr.pages.size());
        const int first_missed = scanned.value(reached, 0);
        pages.stopped = true;
        while (first_missed > 0 && !pages.pages.isEmpty() &&
               pages.pages.last().number >= first_missed) {
            pages.pages.removeLast();
        }
    }
    if (read > 0) {
        ctx.log(QStringLiteral("[INFO] %1：%2 页无文本层，已 OCR")
                    .arg(shown_name(src), QString::number(read)));
    }
}

// What was read of a PDF saved as a new output: a DOCX gets the paragraphs, the other formats
// the text line by line.
QString save_pdf_text_as(const QString& ext_no_dot, const QString& out_dir, const QString& base,
                         const PdfTextResult& pdf) {
    if (ext_no_dot != QLatin1String("docx")) {
        return save_text_as(ext_no_dot, out_dir, base, pdf.text);
    }
    return save_new_output(out_dir, base, ext_no_dot, [&](const QString& temp) {
        write_docx_paragraphs(temp, pdf.paragraphs);
    });
}

// Writes what was read of a PDF: under the chosen name when the reading went to its end, and
// under "{base}（未完成）" when a stop cut it short, so a partial text never passes for the
// whole document.
RouteResult write_pdf_text(const RouteContext& ctx, const QString& src, const QString& ext_no_dot,
                           const QString& out_dir, const QString& base, const PdfTextResult& pdf) {
    if (!pdf.stopped) {
        const QString out = save_pdf_text_as(ext_no_dot, out_dir, base, pdf);
        ctx.log(ok_line(src, out));
        return RouteResult::Converted;
    }
    const QString partial =
        save_pdf_text_as(ext_no_dot, out_dir, base + QStringLiteral("（未完成）"), pdf);
    ctx.log(QStringLiteral("[停止] %1 -> %2：已处理 %3/%4 页")
                .arg(shown_name(src), shown_name(partial), QString::number(pdf.pages_done),
                     QString::number(pdf.page_count)));
    return RouteResult::Stopped;
}

// The pages of a PDF that lack a text layer, as the text routes decide it: every page when
// OCR is forced or when the whole text is blank, else the blank pages that paint an image.
// Empty when there is nothing to OCR; stopped when the stop flag cut the reading short.
struct PagesToOcr {
    bool all = false;
    QList<int> numbers;
    bool stopped = false;
    int page_count = 0;  // as the text reading found it; 0 when OCR is forced
};

PagesToOcr pages_without_text(const RouteContext& ctx, const QString& src, bool force_ocr) {
    if (force_ocr) return {true, {}, false};
    const PageTexts pages = extract_pdf_pages(ctx, src);
    if (pages.stopped) return {false, {}, true, pages.page_count};
    if (is_blank(pages.joined())) return {true, {}, false, pages.page_count};
    return {false, scanned_pages(src, pages), false, pages.page_count};
}

// A PDF whose pages lack a text layer, or any PDF when OCR is forced, becomes a PDF that looks
// the same and holds Tesseract's invisible text over each page it read.
RouteResult write_searchable_pdf(const RouteContext& ctx, const QString& src,
                                 const QString& out_dir, const QString& base, const QString& lang,
                                 int dpi, bool force_ocr) {
    const QString name = shown_name(src);
    const PagesToOcr wanted = pages_without_text(ctx, src, force_ocr);
    if (!wanted.stopped && !wanted.all && wanted.numbers.isEmpty()) {
        ctx.log(QStringLiteral("[跳过] %1 已是 PDF").arg(name));
        return RouteResult::Skipped;
    }

    ScratchDir layer_dir(QStringLiteral("lx_layers"));
    PageTexts ocr{{}, 0, wanted.stopped};
    if (!wanted.stopped) {
        OcrRun run = ocr_run(ctx);
        run.text_layer_folder = layer_dir.path();
        ocr = ocr_pages(run, ctx, src, lang, dpi, wanted.numbers);
        log_unreadable_pages(ctx, name, ocr);
    }
    QMap<int, QString> layers;
    for (const PageText& page : ocr.pages) {
        if (page.problem.isEmpty()) {
            layers.insert(page.number, text_layer_path(layer_dir.path(), page.number));
        }
    }
    const auto write = [&](const QString& temp) { write_pdf_with_text_layers(src, layers, temp); };
    if (!ocr.stopped) {
        if (wanted.all && is_blank(ocr.joined())) {
            ctx.log(QStringLiteral("[WARN] %1 未识别到文字").arg(name));
        }
        const QString out = save_new_output(out_dir, base, QStringLiteral("pdf"), write);
        ctx.log(ok_line(src, out, QStringLiteral("（可搜索 PDF，OCR %1 页）").arg(layers.size())));
        return RouteResult::Converted;
    }
    // Pages before the first one OCR did not reach are done; so are the pages with text there.
    const int reached = ocr.done();
    const int page_count = std::max(ocr.page_count, wanted.page_count);
    const int done = wanted.stopped ? 0
                     : wanted.all   ? reached
                                    : wanted.numbers.value(reached, page_count + 1) - 1;
    const QString partial =
        save_new_output(out_dir, base + QStringLiteral("（未完成）"), QStringLiteral("pdf"), write);
    ctx.log(
        QStringLiteral("[停止] %1 -> %2：已处理 %3/%4 页")
            .arg(name, shown_name(partial), QString::number(done), QString::number(page_count)));
    return RouteResult::Stopped;
}

}  // namespace

PdfTextResult acquire_pdf_text(const RouteContext& ctx, const QString& src, const QString& lang,
                               int dpi, bool force_ocr) {
    const QString name = shown_name(src);
    PageTexts pages;
    if (!force_ocr) pages = extract_pdf_pages(ctx, src);
    const bool whole_file_ocr = force_ocr || (!pages.stopped && is_blank(pages.joined()));
    if (whole_file_ocr) {
        pages = ocr_pages(ocr_run(ctx), ctx, src, lang, dpi);
        log_unreadable_pages(ctx, name, pages);
        const int read = pages.done() - static_cast<int>(pages.unreadable().size());
        if (!force_ocr && read > 0) {
            ctx.log(QStringLiteral("[INFO] %1：无文本层，已 OCR %2 页").arg(name).arg(read));
        }
    } else {
        if (!pages.stopped) ocr_blank_image_pages(ctx, src, lang, dpi, pages);
        log_unreadable_pages(ctx, name, pages);
    }
    const QString text = pages.joined();
    if (!pages.stopped && whole_file_ocr && is_blank(text)) {
        ctx.log(QStringLiteral("[WARN] %1 未识别到文字").arg(name));
    }
    return {text, pages.stopped, pages.done(), pages.page_count, pages.paragraphs()};
}

RouteResult convert_to_txt(const RouteContext& ctx, const QString& src, const QString& ext,
                           const QString& out_dir, const QString& base, const QString& lang,
                           int dpi, bool force_ocr, bool extract_imgs) {
    if (ext == QLatin1String(".txt")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 TXT").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    if (ext == QLatin1String(".docx") || ext == QLatin1String(".doc")) {
        auto convert = [&](const QString& docx) {
            const QString out =
                save_text_as(QStringLiteral("txt"), out_dir, base, read_docx_text(docx));
            ctx.log(ok_line(src, out));
            if (extract_imgs) extract_pictures(ctx, src, docx, out_dir, base);
        };
        if (ext == QLatin1String(".docx")) {
            convert(src);
        } else {
            TemporaryDocx docx(src, ctx.tools.soffice);
            convert(docx.path());
        }
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".pdf")) {
        return write_pdf_text(ctx, src, QStringLiteral("txt"), out_dir, base,
                              acquire_pdf_text(ctx, src, lang, dpi, force_ocr));
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 TXT").arg(shown_name(src)));
    return RouteResult::Skipped;
}

RouteResult convert_to_docx(const RouteContext& ctx, const QString& src, const QString& ext,
                            const QString& out_dir, const QString& base, const QString& lang,
                            int dpi, bool force_ocr) {
    if (ext == QLatin1String(".docx")) {
        ctx.log(QStringLiteral("[跳过] %1 已是 DOCX").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    if (ext == QLatin1String(".txt")) {
        const QString out =
            save_text_as(QStringLiteral("docx"), out_dir, base, read_text(ctx, src));
        ctx.log(ok_line(src, out));
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".doc")) {
        TemporaryDocx docx(src, ctx.tools.soffice);
        const QString out = copy_with_time(docx.path(), out_dir, base);
        ctx.log(ok_line(src, out, QStringLiteral("（DOC->DOCX）")));
        return RouteResult::Converted;
    }
    if (ext == QLatin1String(".pdf")) {
        return write_pdf_text(ctx, src, QStringLiteral("docx"), out_dir, base,
                              acquire_pdf_text(ctx, src, lang, dpi, force_ocr));
    }
    ctx.log(QStringLiteral("[跳过] %1 不支持转 DOCX").arg(shown_name(src)));
    return RouteResult::Skipped;
}

RouteResult convert_to_pdf(const RouteContext& ctx, const QString& src, const QString& ext,
                           const QString& out_dir, const QString& base, const QString& lang,
                           int dpi, bool force_ocr) {
    const QString rendered = QStringLiteral("（文本渲染）");
    if (ext == QLatin1String(".pdf")) {
        return write_searchable_pdf(ctx, src, out_dir, base, lang, dpi, force_ocr);
    }
    const QString pdf = QStringLiteral("pdf");
    QString out;
    if (ext == QLatin1String(".txt")) {
        out = save_text_as(pdf, out_dir, base, read_text(ctx, src));
    } else if (ext == QLatin1String(".docx")) {
        out = save_text_as(pdf, out_dir, base, read_docx_text(src));
    } else if (ext == QLatin1String(".doc")) {
        if (!doc_conversion_available(ctx.tools.soffice)) {
            throw Error(
                QStringLiteral("DOC 转 PDF 需要 Windows 系统、已安装的 Microsoft Word 及其 COM "
                               "自动化组件，或者已安装的 LibreOffice。"));
        }
        TemporaryDocx docx(src, ctx.tools.soffice);
        out = save_text_as(pdf, out_dir, base, read_docx_text(docx.path()));
    } else {
        ctx.log(QStringLiteral("[跳过] %1 不支持转 PDF").arg(shown_name(src)));
        return RouteResult::Skipped;
    }
    ctx.log(ok_line(src, out, rendered));
    return RouteResult::Converted;
}

}  // namespace lx
