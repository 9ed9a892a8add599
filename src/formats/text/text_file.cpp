#include "formats/text/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "common/errors.h"
#include "common/text_detection.h"
#include "common/write_file_bytes.h"

namespace lx {

void write_text_file(const QString& path, const QString& text) {
    // Exactly the UTF-8 bytes: line ends are written as the text holds them. Converted a stretch
    // at a time (never between the halves of a surrogate pair), so that a long text is not held
    // a second time as UTF-8.
    static constexpr qsizetype kStretch = 1 << 20;
    write_file_pieces(path, [&text](const PieceSink& write) {
        for (qsizetype at = 0; at < text.size();) {
            qsizetype n = std::min(kStretch, text.size() - at);
            if (at + n < text.size() && text[at + n - 1].isHighSurrogate()) --n;
            const QByteArray utf8 = QStringView(text).sliced(at, n).toUtf8();
            write(utf8.constData(), utf8.size());
            at += n;
        }
    });
}

QString read_text_source(const QString& path, TextEncoding* encoding) {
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
    DecodedText decoded = decode_text_detecting(bytes);
    if (encoding != nullptr) *encoding = decoded.encoding;
    return std::move(decoded.text);
}

QString read_text_source(const QString& path, bool* recognised) {
    TextEncoding encoding;
    QString text = read_text_source(path, &encoding);
    if (recognised != nullptr)
        *recognised = encoding.certainty != EncodingCertainty::Unknown &&
                      encoding.certainty != EncodingCertainty::NotText;
    return text;
}

}  // namespace lx
