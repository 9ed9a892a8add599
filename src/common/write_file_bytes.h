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

}  // namespace lx
