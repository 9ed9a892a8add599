// PDF text extraction of arbitrary bytes through both libraries, and the page model with the
// Word document built from it.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/pdf_page_model.h"
#include "formats/pdf_rich_document.h"
#include "formats/pdf_text.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = lx::fuzz::write_input_file(".pdf", data, size);
    try {
        lx::extract_pdf_text_by_layout(path);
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
