#include "common/replace_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#include "common/errors.h"
#include "common/exclusive_file.h"

namespace lx {

namespace {

// UTF-16 in, so non-ASCII names survive on Windows as well.
std::filesystem::path fs_path(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

void replace_file_from_temp(const QString& path,
                            const std::function<void(const QString& temp_path)>& write) {
    const QString temp_path = create_temp_file_in(QFileInfo(path).path(), path);
    try {
        try {
            write(temp_path);
        } catch (const Error& e) {
            // The user knows the output's name, not the temporary one.
            throw Error(message_naming_output(e.message(), temp_path, path));
        }
        // std::filesystem::rename replaces an existing file, also on Windows (QFile::rename
        // refuses to).
        std::error_code ec;
        std::filesystem::rename(fs_path(temp_path), fs_path(path), ec);
        if (ec) {
            throw Error(
                QStringLiteral("无法保存文件：%1（%2）")
                    .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(ec.message())));
        }
    } catch (...) {
        QFile::remove(temp_path);
        throw;
    }
}

}  // namespace lx
