// Bytes of unknown encoding: the fallback chain used for Tesseract's output, the detection of
// a text file's encoding and the UTF-8 reader that drops invalid bytes.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/text_decoding.h"
#include "common/text_detection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString fallback = lx::decode_bytes_fallback(bytes);
    const std::optional<QString> file_text = lx::decode_text_file(bytes);
    const QString utf8 = lx::decode_utf8_dropping_invalid(bytes);
    // Dropping invalid bytes never makes text longer than its bytes, nor leaves a lone
    // surrogate behind.
    if (utf8.size() > bytes.size() || utf8.toUtf8().size() > bytes.size()) std::abort();
    if (!utf8.isValidUtf16()) std::abort();
    if (file_text && !file_text->isValidUtf16()) std::abort();
    (void)fallback;
    return 0;
}
