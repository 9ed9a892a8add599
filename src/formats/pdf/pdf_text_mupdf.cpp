// The MuPDF page reader: each page's structured text printed as plain text, and its blocks
// joined into paragraphs in MuPDF's own reading order.
#include <QByteArray>
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "formats/pdf/mupdf_document.h"
#include "formats/pdf/pdf_file_check.h"
#include "formats/pdf/pdf_layout.h"
#include "formats/pdf/pdf_paragraphs.h"
#include "formats/pdf/pdf_text_pages.h"

namespace lx {

namespace {

// The buffer and the objects MuPDF fills for one page, dropped with the object, so no
// MuPDF object is ever owned by a variable that a longjmp could leave stale.
struct PageTextBuffers {
    explicit PageTextBuffers(fz_context* c) : ctx(c) {}
    ~PageTextBuffers() {
        fz_drop_output(ctx, out);
        fz_drop_stext_page(ctx, text);
        fz_drop_buffer(ctx, buffer);
    }
    PageTextBuffers(const PageTextBuffers&) = delete;
    PageTextBuffers& operator=(const PageTextBuffers&) = delete;

    fz_context* ctx;
    fz_buffer* buffer = nullptr;
    fz_output* out = nullptr;
    fz_stext_page* text = nullptr;
};

// One structured-text line as a layout line.
LayoutLine layout_line(const fz_stext_line* line) {
    LayoutLine out;
    out.box = {line->bbox.x0, line->bbox.y0, line->bbox.x1, line->bbox.y1};
    SizeTally sizes;
    bool in_first_word = true;
    for (const fz_stext_char* ch = line->first_char; ch; ch = ch->next) {
        const char32_t c = char32_t(ch->c);
        out.text.append(QString::fromUcs4(&c, 1));
        sizes.add(ch->size, 1);
        if (ch == line->first_char) out.baseline = ch->origin.y;
        if (in_first_word) {
            if (c == U' ') {
                in_first_word = false;
            } else {
                out.first_word_width = std::max(ch->quad.ur.x, ch->quad.lr.x) - out.box.x0;
                // CJK breaks between any two characters, so one character is what must fit.
                if (is_cjk(c)) in_first_word = false;
            }
        }
    }
    out.font_size = sizes.most_common();
    return out;
}

// The text blocks of the page in MuPDF's order, those MuPDF cut at an indent glued again.
QList<LayoutBlock> stext_blocks(const fz_stext_page* page) {
    QList<LayoutBlock> blocks;
    for (const fz_stext_block* block = page->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT) continue;
        QList<LayoutLine> lines;
        for (const fz_stext_line* line = block->u.t.first_line; line; line = line->next) {
            LayoutLine next = layout_line(line);
            if (!next.text.isEmpty()) lines.append(std::move(next));
        }
        if (lines.isEmpty()) continue;
        // MuPDF starts a block at an indented line; a block right below the one before, in
        // the same column and font size, is glued back so the paragraph rules see the indent.
        if (!blocks.isEmpty()) {
            const LayoutBlock& before = blocks.last();
            const LayoutLine& last = before.lines.last();
            const LayoutLine& first = lines.first();
            const double em = std::max(1.0, first.font_size);
            const double gap = first.baseline - last.baseline;
            if (gap > 0 && gap <= 1.6 * em && std::abs(first.font_size - last.font_size) <= 0.5 &&
                std::min(before.box.x1, first.box.x1) > std::max(before.box.x0, first.box.x0)) {
                blocks.last() = make_layout_block(before.lines + lines);
                continue;
            }
        }
        blocks.append(make_layout_block(lines));
    }
    return blocks;
}

// The page as `mutool draw -F txt` prints it: ligatures expanded, white space normalised,
// characters outside the page box left out (invisible text parked off the page), each line
// followed by LF and each block by one more LF; with the page's paragraphs.
PageText read_page(fz_context* ctx, const MuPdfPage& page, int number) {
    const QString what = QStringLiteral("无法读取第 %1 页的文字").arg(number);
    PageTextBuffers b(ctx);
    fz_page* p = page.get();
    b.text = mupdf_call<fz_stext_page*>(ctx, what, [p](fz_context* c) {
        fz_stext_options options = {};
        options.flags = FZ_STEXT_MEDIABOX_CLIP;
        return fz_new_stext_page_from_page(c, p, &options);
    });
    b.buffer =
        mupdf_call<fz_buffer*>(ctx, what, [](fz_context* c) { return fz_new_buffer(c, 4096); });
    fz_buffer* buffer = b.buffer;
    b.out = mupdf_call<fz_output*>(
        ctx, what, [buffer](fz_context* c) { return fz_new_output_with_buffer(c, buffer); });
    fz_output* out = b.out;
    fz_stext_page* text = b.text;
    mupdf_call<int>(ctx, what, [out, text](fz_context* c) {
        fz_print_stext_page_as_text(c, out, text);
        fz_close_output(c, out);
        return 0;
    });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx, buffer, &data);
    return {number,
            QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            QString(), layout_paragraphs(join_cut_lines(stext_blocks(text)))};
}

}  // namespace

PageTexts read_pdf_pages_by_mupdf(const QString& pdf_path, const StopFlag* stop_evt,
                                  const PdfPageHook& on_page) {
    MuPdfContext ctx;
    // A repaired file without pages was refused as damaged when it was opened; a sound PDF
    // without pages simply has no text.
    MuPdfDocument doc(ctx, pdf_path);
    PageTexts result;
    result.page_count = doc.numbered_pages();
    QList<PageText> missing = doc.missing_pages();
    for (int i = 0; i < doc.page_count(); ++i) {
        if (on_page) on_page(i);
        if (stop_requested(stop_evt)) {  // tested before loading: a stop costs no page
            result.stopped = true;
            break;
        }
        const int number = doc.page_number(i);
        while (!missing.isEmpty() && missing.first().number < number) {
            result.pages.append(missing.takeFirst());
        }
        try {
            const MuPdfPage page = doc.load_page(i);
            result.pages.append(read_page(ctx.get(), page, number));
        } catch (const MuPdfError& e) {
            result.pages.append({number, QString(), e.detail()});
        }
    }
    if (!result.stopped) result.pages.append(missing);
    return result;
}

}  // namespace lx
