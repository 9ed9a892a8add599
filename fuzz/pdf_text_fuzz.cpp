// PDF text extraction of arbitrary bytes through both libraries, and the page model with the
// Word document built from it. MuPDF allocates through a counting allocator that refuses past
// kMuPdfCap live bytes, so that one input which claims a huge image or page fails as MuPDF
// fails out of memory instead of taking the machine.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "formats/pdf/mupdf_document.h"
#include "formats/pdf/pdf_page_model.h"
#include "formats/pdf/pdf_rich_document.h"
#include "formats/pdf/pdf_text.h"
#include "formats/pdf/pdf_text_pages.h"
#include "fuzz_input_file.h"

namespace {

constexpr size_t kMuPdfCap = size_t(512) << 20;
// Each block starts with its size, kept in a header that keeps MuPDF's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);
std::atomic<size_t> g_live{0};

void* capped_malloc(void*, size_t size) {
    if (size > kMuPdfCap || g_live.fetch_add(size) + size > kMuPdfCap) {
        if (size <= kMuPdfCap) g_live.fetch_sub(size);
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) {
        g_live.fetch_sub(size);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void capped_free(void*, void* ptr) {
    if (ptr == nullptr) return;
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    g_live.fetch_sub(size);
    std::free(block);
}

void* capped_realloc(void* opaque, void* old, size_t size) {
    if (old == nullptr) return capped_malloc(opaque, size);
    if (size == 0) {
        capped_free(opaque, old);
        return nullptr;
    }
    size_t old_size = 0;
    std::memcpy(&old_size, static_cast<unsigned char*>(old) - kHeader, sizeof old_size);
    void* fresh = capped_malloc(opaque, size);
    if (fresh == nullptr) return nullptr;  // the old block stays as it was
    std::memcpy(fresh, old, old_size < size ? old_size : size);
    capped_free(opaque, old);
    return fresh;
}

const fz_alloc_context kCapped = {nullptr, capped_malloc, capped_realloc, capped_free};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    lx::set_mupdf_allocator(&kCapped);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = lx::fuzz::write_input_file(".pdf", data, size);
    try {
        lx::read_pdf_pages_by_layout(path, nullptr);
    } catch (const std::exception&) {
    }
    try {
        lx::extract_pdf_text_by_mupdf(path);
    } catch (const std::exception&) {
    }
    try {
        const lx::PdfPageModels models = lx::read_pdf_page_models(path, nullptr);
        lx::rich_document_text(lx::rich_document_from_pages(models.pages));
    } catch (const std::exception&) {
    }
    return 0;
}
