#include "ocr/mupdf_page_renderer.h"

#include <QFileInfo>

#include "common/errors.h"
#include "ocr/pdf_header_check.h"

extern "C" {
#include <mupdf/fitz.h>
}

namespace lx {

namespace {

void count_warning(void* user, const char* /*message*/) {
    ++*static_cast<int*>(user);
}
void ignore_error(void* /*user*/, const char* /*message*/) {}

}  // namespace

MupdfPageRenderer::MupdfPageRenderer(const QString& pdf_path) : path_(pdf_path) {
    require_pdf_header(pdf_path);
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx_ == nullptr) throw Error(QStringLiteral("MuPDF 初始化失败"));
    fz_set_warning_callback(ctx_, count_warning, &warnings_);
    fz_set_error_callback(ctx_, ignore_error, nullptr);

    const QByteArray path = pdf_path.toUtf8();
    fz_document* volatile doc = nullptr;
    fz_stream* volatile stream = nullptr;
    volatile int pages = 0;
    volatile int needs_password = 0;
    QString failure;
    fz_try(ctx_) {
        fz_register_document_handlers(ctx_);
        stream = fz_open_file(ctx_, path.constData());
        doc = fz_open_document_with_stream(ctx_, "application/pdf", stream);
        needs_password = fz_needs_password(ctx_, doc);
        if (!needs_password) pages = fz_count_pages(ctx_, doc);
    }
    fz_always(ctx_) {
        fz_drop_stream(ctx_, stream);
    }
    fz_catch(ctx_) {
        failure = QString::fromUtf8(fz_caught_message(ctx_));
    }
    doc_ = doc;

    if (!failure.isEmpty() || doc_ == nullptr) {
        release();
        throw Error(QStringLiteral("MuPDF 无法打开 PDF 文件 %1：%2")
                        .arg(QFileInfo(pdf_path).fileName(), failure));
    }
    if (needs_password) {
        release();
        throw Error(encrypted_pdf_message(pdf_path));
    }
    // A damaged file is repaired into whatever MuPDF can find; finding nothing is damage,
    // not an empty document.
    if (pages == 0 && warnings_ > 0) {
        release();
        throw Error(QStringLiteral("PDF 文件已损坏，找不到任何页面：%1")
                        .arg(QFileInfo(pdf_path).fileName()));
    }
    page_count_ = pages;
}

MupdfPageRenderer::~MupdfPageRenderer() {
    release();
}

void MupdfPageRenderer::release() {
    if (ctx_ == nullptr) return;
    fz_drop_document(ctx_, doc_);
    doc_ = nullptr;
    fz_drop_context(ctx_);
    ctx_ = nullptr;
}

QByteArray MupdfPageRenderer::render_png(int index, float zoom, int dpi) {
    fz_pixmap* volatile pix = nullptr;
    fz_buffer* volatile png = nullptr;
    QString failure;
    fz_try(ctx_) {
        pix = fz_new_pixmap_from_page_number(ctx_, doc_, index, fz_scale(zoom, zoom),
                                             fz_device_rgb(ctx_), 0);
        fz_set_pixmap_resolution(ctx_, pix, dpi, dpi);
        png = fz_new_buffer_from_pixmap_as_png(ctx_, pix, fz_default_color_params);
    }
    fz_always(ctx_) {
        fz_drop_pixmap(ctx_, pix);
    }
    fz_catch(ctx_) {
        failure = QString::fromUtf8(fz_caught_message(ctx_));
    }
    if (!failure.isEmpty() || png == nullptr) {
        fz_drop_buffer(ctx_, png);
        throw Error(QStringLiteral("MuPDF 无法渲染第 %1 页：%2").arg(index + 1).arg(failure));
    }
    // Copied outside fz_try: nothing may throw through MuPDF's jump buffers.
    unsigned char* data = nullptr;
    const size_t size = fz_buffer_storage(ctx_, png, &data);
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    fz_drop_buffer(ctx_, png);
    return bytes;
}

}  // namespace lx
