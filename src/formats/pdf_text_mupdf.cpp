// The MuPDF page reader: each page's structured text printed as plain text.
#include <QByteArray>

#include "common/errors.h"
#include "formats/mupdf_document.h"
#include "formats/pdf_file_check.h"
#include "formats/pdf_text_pages.h"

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

// The page as `mutool draw -F txt` prints it: ligatures expanded, white space normalised,
// characters outside the page box left out (invisible text parked off the page), each line
// followed by LF and each block by one more LF.
QString page_plain_text(fz_context* ctx, const MuPdfPage& page, int number) {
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
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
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
            result.pages.append({number, page_plain_text(ctx.get(), page, number), QString()});
        } catch (const MuPdfError& e) {
            result.pages.append({number, QString(), e.detail()});
        }
    }
    if (!result.stopped) result.pages.append(missing);
    return result;
}

}  // namespace lx
