#pragma once

#include <QByteArray>
#include <QString>

namespace lx {

// Writes `bytes` as the whole content of the file at `path` (created or truncated; its folder
// must exist). Throws lx::Error naming the file when it cannot be opened, written, flushed or
// closed. A file that was opened but not completely written is removed again.
void write_file_bytes(const QString& path, const QByteArray& bytes);

}  // namespace lx
