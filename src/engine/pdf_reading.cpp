#include "engine/pdf_reading.h"

#include <optional>
#include <utility>

#include "common/errors.h"
#include "common/file_names.h"
#include "common/scratch_dir.h"
#include "common/text.h"
#include "formats/pdf/pdf_page_images.h"
#include "formats/pdf/pdf_page_model.h"
#include "formats/pdf/pdf_rich_document.h"
#include "formats/pdf/pdf_text_pages.h"
#include "ocr/ocr_notes.h"
#include "ocr/pdf_page_ocr.h"

namespace lx {

namespace {

QString shown_name(const RouteContext& ctx, const QString& path) {
    return ctx.shown_name(path);
}

// The page model (MuPDF) first; Poppler's layout reader when MuPDF cannot open the file.
PageTexts extract_pdf_pages(const RouteContext& ctx, const QString& src) {
    try {
        return read_pdf_pages_by_model(src, ctx.stop);
    } catch (const std::exception&) {
    }
    return read_pdf_pages_by_layout(src, ctx.stop);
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
// OCR) and its text takes that page's place. A page with neither stays empty. True when some
// page went to OCR.
bool ocr_blank_image_pages(const RouteContext& ctx, const QString& src, PageTexts& pages) {
    const QList<int> scanned = scanned_pages(src, pages);
    if (scanned.isEmpty()) return false;
    if (ctx.missing_language) throw Error(*ctx.missing_language);

    PageTexts ocr;
    try {
        ocr = ocr_pdf_pages(ctx, src, scanned, pages.page_count);
    } catch (const std::exception& e) {
        // Tesseract failed on every one of them: those pages are unreadable, the text stays.
        for (PageText& page : pages.pages) {
            if (scanned.contains(page.number)) page.problem = error_text(e);
        }
        return true;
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
                    .arg(shown_name(ctx, src), QString::number(read)));
    }
    return true;
}

}  // namespace

PageTexts ocr_pdf_pages(const RouteContext& ctx, const QString& src, const QList<int>& only,
                        int page_count, const QString& text_layer_folder) {
    if (ctx.missing_language) throw Error(*ctx.missing_language);
    const int of = only.isEmpty() ? 0 : page_count;
    const OcrRun run{
        .tools = ctx.tools,
        .jobs = ctx.ocr_jobs,
        .on_page = ctx.on_ocr_page ? std::function<void(int, int)>([&ctx, of](int k, int count) {
            ctx.on_ocr_page(k, count, of);
        })
                                   : nullptr,
        // A page too big for the pixel limit is read at the largest resolution that fits.
        .on_page_reduced =
            [&ctx, name = shown_name(ctx, src)](int number, int dpi) {
                ctx.log(QStringLiteral("[INFO] %1 第 %2 页过大，按 %3 DPI 识别")
                            .arg(name, QString::number(number), QString::number(dpi)));
            },
        .text_layer_folder = text_layer_folder,
        .prefetch = only.isEmpty() ? ctx.prefetch : nullptr,
    };
    // What the recognitions noted (a page PaddleOCR failed on, read again by Tesseract).
    const auto log_notes = [&ctx, name = shown_name(ctx, src)] {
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
    const QString name = shown_name(ctx, src);
    PageTexts pages;
    if (!force_ocr) pages = extract_pdf_pages(ctx, src);
    const bool whole_file_ocr = force_ocr || (!pages.stopped && is_blank(pages.joined()));
    bool some_ocr = false;
    if (whole_file_ocr) {
        pages = ocr_pdf_pages(ctx, src);
        log_unreadable_pages(ctx, name, pages);
        const int read = pages.done() - static_cast<int>(pages.unreadable().size());
        if (!force_ocr && read > 0) {
            ctx.log(QStringLiteral("[INFO] %1：无文本层，已 OCR %2 页").arg(name).arg(read));
        }
    } else {
        if (!pages.stopped) some_ocr = ocr_blank_image_pages(ctx, src, pages);
        log_unreadable_pages(ctx, name, pages);
    }
    const QString text = pages.joined();
    if (!pages.stopped && whole_file_ocr && is_blank(text)) {
        ctx.log(QStringLiteral("[WARN] %1 未识别到文字").arg(name));
    }
    const bool ocr_ran = whole_file_ocr || some_ocr;
    return {text,
            pages.stopped,
            pages.done(),
            pages.page_count,
            pages.paragraphs(),
            ocr_ran ? QStringLiteral("tesseract") : QString(),
            std::nullopt};
}

namespace {

RichDocument document_of_paragraphs(const QList<Paragraph>& paragraphs) {
    RichDocument doc;
    for (const Paragraph& p : paragraphs) {
        RichParagraph r;
        r.runs.append({p.text, {}, {}});
        r.heading_level = p.kind == ParagraphKind::Heading1   ? 1
                          : p.kind == ParagraphKind::Heading2 ? 2
                                                              : 0;
        doc.body.append(r);
    }
    return doc;
}

// The paragraphs OCR read on each page, by page number.
QHash<int, QList<Paragraph>> ocr_paragraphs(const PageTexts& pages) {
    QHash<int, QList<Paragraph>> out;
    for (const PageText& page : pages.pages) {
        if (!page.problem.isEmpty()) continue;
        out.insert(page.number,
                   page.paragraphs.isEmpty() ? paragraphs_of_text(page.text) : page.paragraphs);
    }
    return out;
}

// The OCR'd pages read again from the invisible text layers the recognition left, so that
// Tesseract's lines get the heading and paragraph rules of a text page: each layer's model
// takes its page's place, and that page leaves `ocr`. A layer that cannot be read keeps the
// page's OCR paragraphs.
void use_text_layers(const QString& folder, QList<PdfPageModel>& models,
                     QHash<int, QList<Paragraph>>& ocr) {
    for (PdfPageModel& m : models) {
        if (!ocr.contains(m.number)) continue;
        try {
            PdfPageModels layer =
                read_pdf_page_models(text_layer_path(folder, m.number), nullptr, false);
            if (layer.pages.size() != 1 || !layer.pages.first().problem.isEmpty()) continue;
            PdfPageModel page = layer.pages.takeFirst();
            even_out_ocr_sizes(page);
            page.number = m.number;
            page.images = m.images;  // shown only when nothing was read
            m = page;
            ocr.remove(m.number);
        } catch (const std::exception&) {
        }
    }
}

PageTexts problems_of(const PdfPageModels& models) {
    PageTexts pages;
    pages.page_count = models.page_count;
    for (const PdfPageModel& m : models.pages) pages.pages.append({m.number, {}, m.problem});
    return pages;
}

}  // namespace

PdfTextResult acquire_pdf_document(const RouteContext& ctx, const QString& src) {
    const QString name = shown_name(ctx, src);
    PdfPageModels models;
    try {
        models = read_pdf_page_models(src, ctx.stop);
    } catch (const std::exception&) {
        PdfTextResult text = acquire_pdf_text(ctx, src);
        text.rich = document_of_paragraphs(text.paragraphs);
        return text;
    }
    bool any_text = false;
    QList<int> scanned;
    for (const PdfPageModel& m : models.pages) {
        if (!m.problem.isEmpty()) continue;
        if (m.has_text()) {
            any_text = true;
        } else if (!m.images.isEmpty()) {
            scanned.append(m.number);
        }
    }
    log_unreadable_pages(ctx, name, problems_of(models));
    PdfTextResult result;
    result.stopped = models.stopped;
    result.pages_done = static_cast<int>(models.pages.size());
    result.page_count = models.page_count;

    const bool whole_file_ocr = ctx.force_ocr || (!models.stopped && !any_text);
    QHash<int, QList<Paragraph>> ocr;
    std::optional<ScratchDir> layers;
    if (whole_file_ocr || (!models.stopped && !scanned.isEmpty())) {
        try {
            layers.emplace(QStringLiteral("lx_layers"));
        } catch (const std::exception&) {
            // Without a scratch folder OCR's paragraphs are taken as Tesseract wrote them.
        }
    }
    const QString layer_folder = layers ? layers->path() : QString();
    if (whole_file_ocr) {
        const PageTexts pages = ocr_pdf_pages(ctx, src, {}, 0, layer_folder);
        log_unreadable_pages(ctx, name, pages);
        if (!ctx.force_ocr && pages.readable() > 0) {
            ctx.log(QStringLiteral("[INFO] %1：无文本层，已 OCR %2 页")
                        .arg(name)
                        .arg(pages.readable()));
        }
        result.stopped = pages.stopped;
        result.pages_done = pages.done();
        ocr = ocr_paragraphs(pages);
        // OCR'd pages take the place of what the page model read; pages OCR did not reach
        // after a stop are left out.
        QList<PdfPageModel> kept;
        for (const PdfPageModel& m : models.pages) {
            if (!result.stopped || ocr.contains(m.number)) kept.append(m);
        }
        models.pages = kept;
    } else if (!models.stopped && !scanned.isEmpty()) {
        if (ctx.missing_language) throw Error(*ctx.missing_language);
        try {
            const PageTexts pages =
                ocr_pdf_pages(ctx, src, scanned, models.page_count, layer_folder);
            log_unreadable_pages(ctx, name, pages);
            ocr = ocr_paragraphs(pages);
            if (!ocr.isEmpty()) {
                ctx.log(QStringLiteral("[INFO] %1：%2 页无文本层，已 OCR")
                            .arg(name, QString::number(ocr.size())));
            }
            result.stopped = pages.stopped;
        } catch (const std::exception&) {
            // Tesseract failed on every one of them: those pages keep their pictures.
        }
    }
    if (whole_file_ocr || !ocr.isEmpty()) result.ocr_engine = QStringLiteral("tesseract");
    const QList<PdfPageModel> read = models.pages;
    if (!layer_folder.isEmpty()) use_text_layers(layer_folder, models.pages, ocr);
    RichDocument doc = rich_document_from_pages(models.pages, ocr);
    if (!has_body_text(doc)) {
        // Nothing to read: the pictures alone, so the document is never empty.
        if (!result.stopped) {
            ctx.log(QStringLiteral("[WARN] %1 未识别到文字，仅保留图片").arg(name));
        }
        doc = rich_document_from_pages(read);
    }
    result.text = rich_document_text(doc);
    result.rich = std::move(doc);
    return result;
}

}  // namespace lx
