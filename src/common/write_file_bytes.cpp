#include "common/write_file_bytes.h"

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "common/os_error_text.h"

namespace lx {

void write_file_bytes(const QString& path, const QByteArray& bytes) {
    write_file_pieces(path,
                      [&](const PieceSink& write) { write(bytes.constData(), bytes.size()); });
}

void write_file_pieces(const QString& path, const std::function<void(const PieceSink&)>& produce) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw Error(QStringLiteral("无法写入文件：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), os_error_text(file.errorString())));
    }
    bool written = true;
    try {
        produce([&](const char* data, qsizetype size) {
            if (written && file.write(data, size) != size) written = false;
        });
    } catch (...) {
        // The producer failed: what was written is no result.
        file.close();
        if (!file.isSequential()) file.remove();
        throw;
    }
    written = written && file.flush();
    const QString why = file.errorString();
    const bool device = file.isSequential();  // a pipe or a device is never removed
    // A full disk can show only when the last buffer is written out.
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        // Only a file this call opened and truncated is removed: a half-written output must
        // not stay behind looking like a result.
        const QString reason = written ? file.errorString() : why;
        if (!device) file.remove();
        throw Error(QStringLiteral("写入文件失败：%1（%2）")
                        .arg(QDir::toNativeSeparators(path), os_error_text(reason)));
    }
}

}  // namespace lx
