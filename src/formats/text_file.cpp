#include "formats/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/errors.h"
#include "common/text_decoding.h"
#include "common/write_file_bytes.h"

namespace lx {

void write_text_file(const QString& path, const QString& text) {
    // Exactly the UTF-8 bytes: line ends are written as the text holds them.
    write_file_bytes(path, text.toUtf8());
}

QString read_text_source(const QString& path, bool* recognised) {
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
    if (std::optional<QString> text = decode_text_file(bytes)) {
        if (recognised != nullptr) *recognised = true;
        return *text;
    }
    if (recognised != nullptr) *recognised = false;
    QString text = decode_utf8_dropping_invalid(bytes);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

}  // namespace lx
