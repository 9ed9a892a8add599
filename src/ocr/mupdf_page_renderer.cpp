#include "ocr/mupdf_page_renderer.h"

#include "ocr/page_render_limit.h"

namespace lx {

namespace {

// The pixmap and PNG buffer of one page, dropped with the object, so no MuPDF object is
// owned by a variable that a longjmp could leave stale.
struct PagePng {
    explicit PagePng(fz_context* c) : ctx(c) {}
    ~PagePng() {
        fz_drop_buffer(ctx, png);
        fz_drop_pixmap(ctx, pixmap);
    }
    PagePng(const PagePng&) = delete;
    PagePng& operator=(const PagePng&) = delete;

    fz_context* ctx;
    fz_pixmap* pixmap = nullptr;
    fz_buffer* png = nullptr;
};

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
    b.png = mupdf_call<fz_buffer*>(ctx_.get(), what, [pixmap, dpi](fz_context* c) {
        fz_set_pixmap_resolution(c, pixmap, dpi, dpi);
        return fz_new_buffer_from_pixmap_as_png(c, pixmap, fz_default_color_params);
    });
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx_.get(), b.png, &data);
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace lx
