// The DOCX reader: a ZIP package through the whole reader, and any other input as the main
// document part's XML straight into the body reader. The XML is also read cut into the
// smallest pieces, fed a few bytes at a time: where both that and one parse of the whole part
// succeed, they must give the same lines.
#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "formats/docx/docx.h"
#include "formats/docx/body_text.h"
#include "formats/docx/body_text_stream.h"
#include "fuzz_input_file.h"

namespace {

bool streamed_lines(const QByteArray& xml, QStringList* out) {
    const QString label = QStringLiteral("word/document.xml");
    try {
        const lx::docx::DocumentWalker walker(label, {true}, {});
        lx::docx::BodyTextStream stream(
            label, walker, [out](QStringList& lines) { *out += lines; }, 1);
        for (qsizetype at = 0; at < xml.size(); at += 5) {
            stream.feed(xml.constData() + at, size_t(std::min<qsizetype>(5, xml.size() - at)));
        }
        stream.finish();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 2 && data[0] == 'P' && data[1] == 'K') {
        try {
            const QString path = lx::fuzz::write_input_file(".docx", data, size);
            lx::read_docx_text(path);
        } catch (const std::exception&) {
            // A damaged file fails with a message: that is the expected outcome.
        }
        return 0;
    }
    const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList whole;
    bool whole_read = true;
    try {
        whole = lx::docx::MainDocument(xml, QStringLiteral("word/document.xml")).lines(true, {});
    } catch (const std::exception&) {
        whole_read = false;
    }
    QStringList pieces;
    if (streamed_lines(xml, &pieces) && whole_read && pieces != whole) {
        std::fprintf(stderr, "pieces and the whole part read differently\n");
        std::abort();
    }
    return 0;
}
