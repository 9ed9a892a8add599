#include "formats/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "formats/output_folder.h"
#include "formats/write_file_bytes.h"

namespace lx {

void write_text_file(const QString& path, const QString& text) {
    make_parent_folder(path);
    // Exactly the UTF-8 bytes: line ends are written as the text holds them.
    write_file_bytes(path, text.toUtf8());
}

QString read_text_source(const QString& path) {
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const QString reason =
            QFileInfo(path).isDir() ? QStringLiteral("这是一个文件夹") : file.errorString();
        throw Error(
            QStringLiteral("无法读取文件：%1（%2）").arg(QDir::toNativeSeparators(path), reason));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("无法读取文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    return decode_utf8_dropping_invalid(bytes);
}

// Length of the well-formed UTF-8 sequence starting at p (at most n bytes), or 0 when there is
// none. The ranges are those of the Unicode standard's table of well-formed byte sequences, so
// overlong forms, surrogates and values above U+10FFFF are all rejected.
static int valid_sequence_length(const unsigned char* p, qsizetype n, char32_t* out) {
    const unsigned char b0 = p[0];
    auto cont = [&](int i, unsigned char lo, unsigned char hi) {
        return i < n && p[i] >= lo && p[i] <= hi;
    };
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        if (!cont(1, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
        return 2;
    }
    if (b0 >= 0xE0 && b0 <= 0xEF) {
        const unsigned char lo = b0 == 0xE0 ? 0xA0 : 0x80;
        const unsigned char hi = b0 == 0xED ? 0x9F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
        return 3;
    }
    if (b0 >= 0xF0 && b0 <= 0xF4) {
        const unsigned char lo = b0 == 0xF0 ? 0x90 : 0x80;
        const unsigned char hi = b0 == 0xF4 ? 0x8F : 0xBF;
        if (!cont(1, lo, hi) || !cont(2, 0x80, 0xBF) || !cont(3, 0x80, 0xBF)) return 0;
        *out = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
               (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
        return 4;
    }
    return 0;
}

QString decode_utf8_dropping_invalid(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        if (p[i] < 0x80) {
            out.append(QChar(char16_t(p[i])));
            ++i;
            continue;
        }
        char32_t c = 0;
        const int len = valid_sequence_length(p + i, n - i, &c);
        if (len == 0) {
            ++i;  // a byte that starts no valid sequence is dropped on its own
            continue;
        }
        if (c < 0x10000) {
            out.append(QChar(char16_t(c)));
        } else {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        }
        i += len;
    }
    return out;
}

}  // namespace lx
