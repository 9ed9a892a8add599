#include "common/text_decoding_icu.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <vector>

#if defined(Q_OS_WIN) && __has_include(<icu.h>)
#include <icu.h>  // Windows' own ICU
#else
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>
#endif

namespace lx {

QList<CharsetCandidate> detect_charsets(const QByteArray& b) {
    // The statistics settle long before a MiB; a larger file would only cost time.
    constexpr qsizetype kSample = qsizetype(1) << 20;
    QList<CharsetCandidate> out;
    UErrorCode err = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&err),
                                                                              &ucsdet_close);
    if (U_FAILURE(err)) return out;
    ucsdet_setText(detector.get(), b.constData(), int32_t(std::min(b.size(), kSample)), &err);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &err);
    if (U_FAILURE(err)) return out;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode e = U_ZERO_ERROR;
        const char* name = ucsdet_getName(matches[i], &e);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &e);
        if (U_SUCCESS(e) && name != nullptr && confidence > 0) {
            out.append({QByteArray(name), int(confidence)});
        }
    }
    return out;
}

std::optional<QString> decode_with_icu_strict(const QByteArray& b, const char* name) {
    UErrorCode err = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, decltype(&ucnv_close)> conv(ucnv_open(name, &err),
                                                                  &ucnv_close);
    if (U_FAILURE(err)) return std::nullopt;
    ucnv_setToUCallBack(conv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
    if (U_FAILURE(err)) return std::nullopt;
    QString text;
    text.reserve(b.size());
    std::vector<UChar> buffer(1 << 16);
    const char* source = b.constData();
    const char* const end = source + b.size();
    for (;;) {
        UChar* target = buffer.data();
        err = U_ZERO_ERROR;
        ucnv_toUnicode(conv.get(), &target, buffer.data() + buffer.size(), &source, end, nullptr,
                       true, &err);
        text.append(reinterpret_cast<const QChar*>(buffer.data()), target - buffer.data());
        if (err == U_BUFFER_OVERFLOW_ERROR) continue;
        if (U_FAILURE(err)) return std::nullopt;
        return text;
    }
}

}  // namespace lx
