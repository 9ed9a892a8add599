#include "engine/pdf_reading.h"

#include <optional>
#include <utility>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/text.h"
#include "formats/pdf_page_images.h"
#include "formats/pdf_text_pages.h"
#include "ocr/ocr_notes.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

namespace {

QString shown_name(const QString& path) {
    return escape_controls(file_name_of(path));
}

// The layout reader first; the MuPDF reader when it fails, or when its page tree is damaged
// (MuPDF rebuilds a damaged tree and may reach more pages), keeping whichever read more; on a
// tie MuPDF's, whose page numbers follow the tree as written.
PageTexts extract_pdf_pages(const RouteContext& ctx, const QString& src) {
    std::optional<PageTexts> layout;
    try {
        layout = read_pdf_pages_by_layout(src, ctx.stop);
        if (!layout->tree_damaged || layout->stopped) return *layout;
    } catch (const std::exception&) {
    }
    try {
        PageTexts mupdf = read_pdf_pages_by_mupdf(src, ctx.stop);
        if (!layout) return mupdf;
        const auto score = [](const PageTexts& p) {
            return std::pair(p.readable(), -static_cast<int>(p.unreadable().size()));
        };
        return score(mupdf) >= score(*layout) ? mupdf : *layout;
    } catch (const std::exception&) {
        return layout.value_or(PageTexts{});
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
void ocr_blank_image_pages(const RouteContext& ctx, const QString& src, PageTexts& pages) {
    const QList<int> scanned = scanned_pages(src, pages);
    if (scanned.isEmpty()) return;
    if (ctx.missing_language) throw Error(*ctx.missing_language);

    PageTexts ocr;
    try {
        ocr = ocr_pdf_pages(ctx, src, scanned, pages.page_count);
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

}  // namespace

PageTexts ocr_pdf_pages(const RouteContext& ctx, const QString& src, const QList<int>& only,
                        int page_count, const QString& text_layer_folder) {
    if (ctx.missing_language) throw Error(*ctx.missing_language);
    OcrRun run(ctx.tools);
    run.jobs = ctx.ocr_jobs;
    if (ctx.on_ocr_page) {
        const int of = only.isEmpty() ? 0 : page_count;
        run.on_page = [&ctx, of](int k, int count) { ctx.on_ocr_page(k, count, of); };
    }
    run.text_layer_folder = text_layer_folder;
    // A page too big for the pixel limit is read at the largest resolution that fits.
    run.on_page_reduced = [&ctx, name = shown_name(src)](int number, int dpi) {
        ctx.log(QStringLiteral("[INFO] %1 第 %2 页过大，按 %3 DPI 识别")
                    .arg(name, QString::number(number), QString::number(dpi)));
    };
    // What the recognitions noted (a page PaddleOCR failed on, read again by Tesseract).
    const auto log_notes = [&ctx, name = shown_name(src)] {
        for (const QString& note : take_ocr_notes()) {
            ctx.log(QStringLiteral("[INFO] %1：%2").arg(name, escape_controls(note)));
        }
    };
    try {
        PageTexts pages = ocr_pdf_pages_by_mupdf(run, src, ctx.ocr_lang, ctx.dpi, ctx.stop, only);
        log_notes();
        return pages;
    } catch (const std::exception&) {
        log_notes();
        PageTexts pages = ocr_pdf_pages_by_poppler(run, src, ctx.ocr_lang, ctx.dpi, ctx.stop, only);
        log_notes();
        return pages;
    }
}

void log_unreadable_pages(const RouteContext& ctx, const QString& name, const PageTexts& pages) {
    for (const PageText& page : pages.unreadable()) {
        // One arg() call: a "%1" in a file name must not be substituted again.
        ctx.log(QStringLiteral("[WARN] %1 第 %2 页无法读取：%3")
                    .arg(name, QString::number(page.number), escape_controls(page.problem)));
    }
}

PagesToOcr pages_without_text(const RouteContext& ctx, const QString& src) {
    if (ctx.force_ocr) return {true, {}, false};
    const PageTexts pages = extract_pdf_pages(ctx, src);
    if (pages.stopped) return {false, {}, true, pages.page_count};
    if (is_blank(pages.joined())) return {true, {}, false, pages.page_count};
    return {false, scanned_pages(src, pages), false, pages.page_count};
}

PdfTextResult acquire_pdf_text(const RouteContext& ctx, const QString& src) {
    const bool force_ocr = ctx.force_ocr;
    const QString name = shown_name(src);
    PageTexts pages;
    if (!force_ocr) pages = extract_pdf_pages(ctx, src);
    const bool whole_file_ocr = force_ocr || (!pages.stopped && is_blank(pages.joined()));
    if (whole_file_ocr) {
        pages = ocr_pdf_pages(ctx, src);
        log_unreadable_pages(ctx, name, pages);
        const int read = pages.done() - static_cast<int>(pages.unreadable().size());
        if (!force_ocr && read > 0) {
            ctx.log(QStringLiteral("[INFO] %1：无文本层，已 OCR %2 页").arg(name).arg(read));
        }
    } else {
        if (!pages.stopped) ocr_blank_image_pages(ctx, src, pages);
        log_unreadable_pages(ctx, name, pages);
    }
    const QString text = pages.joined();
    if (!pages.stopped && whole_file_ocr && is_blank(text)) {
        ctx.log(QStringLiteral("[WARN] %1 未识别到文字").arg(name));
    }
    return {text, pages.stopped, pages.done(), pages.page_count, pages.paragraphs()};
}

}  // namespace lx
