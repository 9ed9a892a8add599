#include "common/write_file_bytes.h"

#include <QDir>
#include <QFile>

#include "common/errors.h"
#include "common/os_error_text.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace lx {

bool sync_fd_if_reported_late(int fd) {
#ifdef _WIN32
    (void)fd;
    return true;
#else
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return true;
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
        case 0x65735546:  // FUSE
        case 0x01021997:  // 9P
        case 0x00C36400:  // Ceph
            return fsync(fd) == 0;
        default:
            return true;
    }
#endif
}

void flush_to_storage(const QString& path) {
#ifndef _WIN32
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;  // whoever wrote it has reported what failed
    const bool kept = sync_fd_if_reported_late(fd);
    const int err = errno;
    const bool closed = ::close(fd) == 0;
    if (!kept || !closed) {
        throw Error(QStringLiteral("写入文件失败：%1（%2）")
                        .arg(QDir::toNativeSeparators(path),
                             QString::fromLocal8Bit(std::strerror(kept ? errno : err))));
    }
#else
    (void)path;
#endif
}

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
