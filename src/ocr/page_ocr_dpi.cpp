#include "ocr/page_ocr_dpi.h"

#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "formats/pdf/mupdf_document.h"
#include "ocr/page_render_limit.h"

namespace lx {

namespace {

// A device that notes the finest resolution of the images the page paints.
struct ResolutionProbe {
    fz_device super;
    float finest;
};

void note(fz_device* dev, const fz_image* image, fz_matrix ctm) {
    // The image's unit square goes to the page through ctm: its sides there, in points.
    const float across = std::hypot(ctm.a, ctm.b);
    const float down = std::hypot(ctm.c, ctm.d);
    if (across <= 0 || down <= 0) return;
    const float dpi = std::max(image->w / (across / 72.0f), image->h / (down / 72.0f));
    auto* probe = reinterpret_cast<ResolutionProbe*>(dev);
    probe->finest = std::max(probe->finest, dpi);
}

void note_image(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, float,
                fz_color_params) {
    note(dev, image, ctm);
}

void note_image_mask(fz_context*, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace*,
                     const float*, float, fz_color_params) {
    note(dev, image, ctm);
}

float finest_image_dpi(fz_context* ctx, const MuPdfPage& page) {
    fz_page* p = page.get();
    return mupdf_call<float>(ctx, QStringLiteral("无法读取页面内容"), [p](fz_context* c) {
        auto* probe =
            reinterpret_cast<ResolutionProbe*>(fz_new_device_of_size(c, sizeof(ResolutionProbe)));
        probe->finest = 0;
        probe->super.fill_image = note_image;
        probe->super.fill_image_mask = note_image_mask;
        float finest = 0;
        fz_try(c) {
            fz_run_page(c, p, &probe->super, fz_identity, nullptr);
            fz_close_device(c, &probe->super);
            finest = probe->finest;
        }
        fz_always(c) {
            fz_drop_device(c, &probe->super);
        }
        fz_catch(c) {
            fz_rethrow(c);
        }
        return finest;
    });
}

float long_side(fz_context* ctx, const MuPdfPage& page) {
    fz_page* p = page.get();
    return mupdf_call<float>(ctx, QStringLiteral("无法读取页面大小"), [p](fz_context* c) {
        const fz_rect r = fz_bound_page(c, p);
        return std::max(r.x1 - r.x0, r.y1 - r.y0);
    });
}

}  // namespace

int raised_ocr_dpi(int dpi, double long_side_pt, double image_dpi) {
    if (long_side_pt <= 0) return dpi;
    double raised = kOcrTargetLongSide / (long_side_pt / 72.0);
    if (image_dpi > 0) raised = std::min(raised, image_dpi);
    raised = std::min<double>(raised, kOcrMaxRaisedDpi);
    return std::max(dpi, static_cast<int>(std::lround(raised)));
}

QMap<int, int> raised_ocr_dpis(const QString& pdf_path, int dpi, const QList<int>& numbers) {
    QMap<int, int> dpis;
    try {
        MuPdfContext ctx;
        const MuPdfDocument doc(ctx, pdf_path);
        for (int i = 0; i < doc.page_count(); ++i) {
            if (!numbers.isEmpty() && !numbers.contains(doc.page_number(i))) continue;
            try {
                const MuPdfPage page = doc.load_page(i);
                dpis.insert(doc.page_number(i), raised_ocr_dpi(dpi, long_side(ctx.get(), page),
                                                               finest_image_dpi(ctx.get(), page)));
            } catch (const Error&) {
                // A page MuPDF cannot run keeps the setting.
            }
        }
    } catch (const Error&) {
        // A file MuPDF cannot open is rendered at the setting everywhere.
    }
    return dpis;
}

int page_ocr_dpi(int raised, const QSizeF& points, bool* capped) {
    int fitting = 1;
    try {
        fitting = fitting_render_dpi(points, raised, kOcrPixelBudget);
    } catch (const Error&) {
        // Past the budget even at 1 DPI (thousands of inches a side): read at 1 DPI while that
        // stays within the image limits, refused only past them.
        fitting = fitting_render_dpi(points, 1);
    }
    if (capped != nullptr) *capped = fitting < raised;
    return fitting;
}

}  // namespace lx
