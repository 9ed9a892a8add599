// PDF text extraction of arbitrary bytes through both libraries.
#include <cstddef>
#include <cstdint>
#include <exception>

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
    return 0;
}
