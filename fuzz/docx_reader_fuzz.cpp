// The DOCX reader: a ZIP package through the whole reader, and any other input as the main
// document part's XML straight into the body reader.
#include <QByteArray>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <exception>

#include "formats/docx.h"
#include "formats/docx/body_text.h"
#include "fuzz_input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
            const QString path = lx::fuzz::write_input_file(".docx", data, size);
            lx::read_docx_text(path);
        } else {
            const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
            lx::docx::body_paragraph_texts(xml, QStringLiteral("word/document.xml"));
        }
    } catch (const std::exception&) {
        // A damaged file fails with a message: that is the expected outcome.
    }
    return 0;
}
