#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace lx {

// Writes `bytes` as the whole content of the file at `path` (created or truncated; its folder
// must exist). Throws lx::Error naming the file when it cannot be opened, written, flushed or
// closed. A file that was opened but not completely written is removed again.
void write_file_bytes(const QString& path, const QByteArray& bytes);

// The same with the content made piece by piece: `produce` is called once and hands each piece
// to the function it gets, in order, so that the whole content is never held at once.
using PieceSink = std::function<void(const char* data, qsizetype size)>;
void write_file_pieces(const QString& path, const std::function<void(const PieceSink&)>& produce);

// Makes sure the file's content has reached storage where the file system may report a
// failure only then (network and user-space file systems: NFS, SMB, FUSE, 9P): fsync there,
// nothing on a local disk, which reports a full disk when written. Throws lx::Error naming the
// file when the content could not be kept. sync_fd_if_reported_late does the same on an open
// descriptor and returns false on failure (errno set).
void flush_to_storage(const QString& path);
bool sync_fd_if_reported_late(int fd);

}  // namespace lx
