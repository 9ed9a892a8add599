/*
 * Finds the pages that paint images by counting draw calls instead of rendering.
 * pages_painting_images opens the document once, walks its pages in document order and hands each
 * requested one to paints_image, which runs it through a small MuPDF device whose two callbacks
 * raise one counter. The device lives for a single page, so counts do not carry over, and a page
 * that fails is skipped while the rest go on.
 */
#include "formats/pdf/pdf_page_images.h"

#include "formats/pdf/mupdf_document.h"

namespace lx {

namespace {

// A device that only notes whether anything image-like reaches it.
struct ImageProbe {
    // Must stay the first member: the callbacks receive the fz_device pointer and cast it back to
    // ImageProbe.
    fz_device super;
    int images;
};

void note_image(fz_context*, fz_device* dev, fz_image*, fz_matrix, float, fz_color_params) {
    reinterpret_cast<ImageProbe*>(dev)->images++;
}

void note_image_mask(fz_context*, fz_device* dev, fz_image*, fz_matrix, fz_colorspace*,
                     const float*, float, fz_color_params) {
    reinterpret_cast<ImageProbe*>(dev)->images++;
}

bool paints_image(fz_context* ctx, const MuPdfPage& page) {
    fz_page* p = page.get();
    return mupdf_call<int>(ctx, QStringLiteral("无法读取页面内容"), [p](fz_context* c) {
               auto* probe =
                   reinterpret_cast<ImageProbe*>(fz_new_device_of_size(c, sizeof(ImageProbe)));
               probe->images = 0;
               probe->super.fill_image = note_image;
               probe->super.fill_image_mask = note_image_mask;
               int images = 0;
               fz_try(c) {
                   fz_run_page(c, p, &probe->super, fz_identity, nullptr);
                   fz_close_device(c, &probe->super);
                   images = probe->images;
               }
               fz_always(c) {
                   fz_drop_device(c, &probe->super);
               }
               fz_catch(c) {
                   fz_rethrow(c);
               }
               return images;
           }) > 0;
}

}  // namespace

QList<int> pages_painting_images(const QString& pdf_path, const QList<int>& numbers) {
    QList<int> found;
    if (numbers.isEmpty()) return found;
    MuPdfContext ctx;
    const MuPdfDocument doc(ctx, pdf_path);
    for (int i = 0; i < doc.page_count(); ++i) {
        // The result follows document order; a number given twice adds no second entry, and one
        // the document lacks is ignored.
        if (!numbers.contains(doc.page_number(i))) continue;
        try {
            if (paints_image(ctx.get(), doc.load_page(i))) found.append(doc.page_number(i));
        } catch (const Error&) {
            // A page MuPDF cannot run is no page OCR could render either.
        }
    }
    return found;
}

}  // namespace lx
