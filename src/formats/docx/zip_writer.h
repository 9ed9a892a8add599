#pragma once

#include <QByteArray>
#include <QString>
#include <utility>
#include <vector>

namespace lx::docx {

// One entry of a ZIP archive: its name inside the archive and its bytes.
using ZipEntry = std::pair<QString, QByteArray>;

// Builds a deflated ZIP archive in memory with the entries in the given order.
QByteArray build_zip(const std::vector<ZipEntry>& entries);

}  // namespace lx::docx
