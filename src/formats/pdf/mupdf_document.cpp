#include "formats/pdf/mupdf_document.h"

#include <QFile>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "common/errors.h"
#include "formats/pdf/mupdf_page_tree.h"
#include "formats/pdf/pdf_file_check.h"

namespace lx {

namespace {

// One set of locks for every context: MuPDF keeps a little global state (its HarfBuzz
// allocator hook) that separate contexts on separate threads would otherwise race on.
// Every thread takes these in MuPDF's fixed order, so sharing them cannot deadlock.
std::mutex g_locks[FZ_LOCK_MAX];

void lock_mupdf(void*, int lock) {
    g_locks[lock].lock();
}
void unlock_mupdf(void*, int lock) {
    g_locks[lock].unlock();
}

const fz_locks_context kLocks = {nullptr, lock_mupdf, unlock_mupdf};

void ignore_message(void*, const char*) {}

QByteArray native_path(const QString& path) {
#ifdef _WIN32
    return path.toUtf8();  // MuPDF turns UTF-8 names into wide ones on Windows.
#else
    return QFile::encodeName(path);
#endif
}

std::atomic<const fz_alloc_context*> g_alloc{nullptr};

}  // namespace

void set_mupdf_allocator(const fz_alloc_context* alloc) {
    g_alloc = alloc;
}

MuPdfContext::MuPdfContext() {
    ctx_ = fz_new_context(g_alloc.load(), &kLocks, FZ_STORE_DEFAULT);
    if (ctx_ == nullptr) throw Error(QStringLiteral("MuPDF 无法启动（内存不足）"));
    fz_set_warning_callback(ctx_, ignore_message, nullptr);
    fz_set_error_callback(ctx_, ignore_message, nullptr);
}

MuPdfContext::~MuPdfContext() {
    fz_drop_context(ctx_);
}

void throw_mupdf_error(const QString& what, int code, const char* message) {
    if (code == FZ_ERROR_MEMORY) {
        throw MuPdfError(QStringLiteral("%1：内存不足").arg(what), QStringLiteral("内存不足"));
    }
    const QString detail = QString::fromUtf8(message);
    throw MuPdfError(QStringLiteral("%1（MuPDF：%2）").arg(what, detail), detail);
}

MuPdfPage::~MuPdfPage() {
    fz_drop_page(ctx_, page_);
}

MuPdfPage::MuPdfPage(MuPdfPage&& other) noexcept : ctx_(other.ctx_), page_(other.page_) {
    other.page_ = nullptr;
}

MuPdfDocument::MuPdfDocument(const MuPdfContext& ctx, const QString& pdf_path) : ctx_(ctx.get()) {
    check_pdf_file(pdf_path);
    const QByteArray path = native_path(pdf_path);
    const char* c_path = path.constData();

    pdf_document* pdf = mupdf_call<pdf_document*>(
        ctx_, pdf_file_message(QStringLiteral("PDF 文件已损坏，无法打开"), pdf_path),
        [c_path](fz_context* c) { return pdf_open_document(c, c_path); });
    doc_ = &pdf->super;
    try {
        check_opened(pdf, pdf_path);
    } catch (...) {
        fz_drop_document(ctx_, doc_);  // a constructor that throws runs no destructor
        throw;
    }
}

void MuPdfDocument::check_opened(pdf_document* pdf, const QString& pdf_path) {
    // pdf_open_document has already tried the empty password, so this means a real one.
    if (pdf_needs_password(ctx_, pdf)) throw Error(pdf_password_message(pdf_path));
    const QString what =
        pdf_file_message(QStringLiteral("PDF 文件已损坏，无法读取页面目录"), pdf_path);
    const std::optional<PageTreeLayout> tree = repair_page_tree(ctx_, pdf, what);
    int count = 0;
    if (tree) {
        page_numbers_ = tree->numbers;
        missing_ = tree->missing;
        count = tree->slots();
    } else {
        count = std::max(
            mupdf_call<int>(ctx_, what, [pdf](fz_context* c) { return pdf_count_pages(c, pdf); }),
            0);
        for (int i = 1; i <= count; ++i) page_numbers_.append(i);
    }
    // A truncated file can be "repaired" into a document without pages; that is no blank PDF.
    if (count == 0 && pdf_was_repaired(ctx_, pdf)) {
        throw Error(
            pdf_file_message(QStringLiteral("PDF 文件已损坏：修复后找不到任何页面"), pdf_path));
    }
}

MuPdfDocument::~MuPdfDocument() {
    fz_drop_document(ctx_, doc_);
}

MuPdfPage MuPdfDocument::load_page(int index) const {
    fz_document* doc = doc_;
    fz_page* page =
        mupdf_call<fz_page*>(ctx_, QStringLiteral("无法读取第 %1 页").arg(page_number(index)),
                             [doc, index](fz_context* c) { return fz_load_page(c, doc, index); });
    return MuPdfPage(ctx_, page);
}

}  // namespace lx
