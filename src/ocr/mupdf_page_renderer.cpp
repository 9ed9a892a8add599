#include "ocr/mupdf_page_renderer.h"

#include "ocr/page_render_limit.h"

#include <algorithm>
#include <cstddef>

namespace lx {

namespace {

// The pixmap and PNG buffer of one page, dropped with the object, so no MuPDF object is
// owned by a variable that a longjmp could leave stale.
struct PagePng {
    explicit PagePng(fz_context* c) : ctx(c) {}
    ~PagePng() {
        fz_drop_band_writer(ctx, writer);
        fz_drop_output(ctx, out);
        fz_drop_buffer(ctx, png);
        fz_drop_pixmap(ctx, pixmap);
    }
    PagePng(const PagePng&) = delete;
    PagePng& operator=(const PagePng&) = delete;

    fz_context* ctx;
    fz_pixmap* pixmap = nullptr;
    fz_buffer* png = nullptr;
    fz_output* out = nullptr;
    fz_band_writer* writer = nullptr;
};

// Rows encoded at a time: MuPDF's PNG writer holds one band uncompressed and compressed, so
// a page written in one band would take twice its pixmap again.
constexpr int kPngBandRows = 256;

QSizeF size_of(fz_context* ctx, fz_page* page, int index) {
    fz_rect box = fz_empty_rect;
    fz_rect* out = &box;  // a struct cannot be the volatile result of mupdf_call
    mupdf_call<int>(ctx, QStringLiteral("无法读取第 %1 页").arg(index + 1),
                    [page, out](fz_context* c) {
                        *out = fz_bound_page(c, page);
                        return 0;
                    });
    return {box.x1 - box.x0, box.y1 - box.y0};
}

}  // namespace

MupdfPageRenderer::MupdfPageRenderer(const QString& pdf_path) : doc_(ctx_, pdf_path) {}

QSizeF MupdfPageRenderer::page_size(int index) const {
    const MuPdfPage page = doc_.load_page(index);
    return size_of(ctx_.get(), page.get(), index);
}

QByteArray MupdfPageRenderer::render_png(int index, float zoom, int dpi) const {
    const QString what = QStringLiteral("无法渲染第 %1 页").arg(index + 1);
    const MuPdfPage page = doc_.load_page(index);
    PagePng b(ctx_.get());
    fz_page* p = page.get();
    b.pixmap = mupdf_call<fz_pixmap*>(ctx_.get(), what, [p, zoom](fz_context* c) {
        return fz_new_pixmap_from_page(c, p, fz_scale(zoom, zoom), fz_device_rgb(c), 0);
    });
    fz_pixmap* pixmap = b.pixmap;
    check_rendered_page({fz_pixmap_width(ctx_.get(), pixmap), fz_pixmap_height(ctx_.get(), pixmap)},
                        rendered_page_size(size_of(ctx_.get(), p, index), zoom * 72.0));
    PagePng* const into = &b;
    mupdf_call<int>(ctx_.get(), what, [pixmap, dpi, into](fz_context* c) {
        into->png = fz_new_buffer(c, 64 * 1024);
        into->out = fz_new_output_with_buffer(c, into->png);
        into->writer = fz_new_png_band_writer(c, into->out);
        const int w = fz_pixmap_width(c, pixmap), h = fz_pixmap_height(c, pixmap);
        const int stride = fz_pixmap_stride(c, pixmap);
        fz_write_header(c, into->writer, w, h, fz_pixmap_components(c, pixmap),
                        fz_pixmap_alpha(c, pixmap), dpi, dpi, 0, fz_pixmap_colorspace(c, pixmap),
                        nullptr);
        const unsigned char* samples = fz_pixmap_samples(c, pixmap);
        for (int y = 0; y < h; y += kPngBandRows) {
            fz_write_band(c, into->writer, stride, std::min(kPngBandRows, h - y),
                          samples + ptrdiff_t(y) * stride);
        }
        fz_close_band_writer(c, into->writer);
        fz_close_output(c, into->out);
        return 0;
    });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx_.get(), b.png, &data);
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace lx
