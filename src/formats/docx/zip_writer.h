#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace lx::docx {

// One entry of a ZIP archive: its name inside the archive and its bytes.
using ZipEntry = std::pair<QString, QByteArray>;

// Builds a deflated ZIP archive in memory with the entries in the given order.
QByteArray build_zip(const std::vector<ZipEntry>& entries);

// An entry whose bytes are made while the archive is written: `produce` is called for the next
// piece until it returns an empty one, so the whole entry is never held in memory.
struct StreamedZipEntry {
    QString name;
    std::function<QByteArray()> produce;
};

// Writes a deflated ZIP archive to exactly the file at `path` (created or truncated, no
// temporary file of its own; the folder must exist): the entries in order, with `streamed`
// stored at position `streamed_at`. The compressed archive is held in memory until written. Throws
// lx::Error naming the file; what `produce` throws leaves the call as it is.
void write_zip_file(const QString& path, const std::vector<ZipEntry>& entries, size_t streamed_at,
                    const StreamedZipEntry& streamed);

}  // namespace lx::docx
